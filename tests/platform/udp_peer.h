#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform_test {

struct Datagram {
    std::string bytes;
    std::uint16_t fromPort = 0;  // host order
};

// A plain UDP socket of this system on 127.0.0.1, the other end of the stand-in's sockets.
class UdpPeer {
public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    std::uint16_t port() const { return port_; }
    // The next datagram to arrive within two seconds, if any.
    std::optional<Datagram> receive();
    void sendTo(std::uint16_t port, std::string_view bytes);
    // Frees the port: what is sent there from now on is refused by the system.
    void close();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 that no socket is bound to.
std::uint16_t unusedPort();

}  // namespace platform_test
