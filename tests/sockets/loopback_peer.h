#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

namespace sockets_test {

// A UDP socket of the test's own on 127.0.0.1 that the socket layer under test talks to.
// Kept apart because the system's socket headers define macros that clash with the
// layer's constants of the same names.
class LoopbackPeer {
public:
    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool isOpen() const { return socket_ >= 0; }
    std::uint16_t portInNetworkOrder() const { return port_; }
    std::uint32_t addressInNetworkOrder() const;

    // Waits at most 5 seconds for one datagram and remembers who sent it.
    bool receive();
    // Sends to whoever sent the last datagram received.
    bool answer(const QByteArray& datagram);

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::array<unsigned char, 16> sender_{};
    unsigned senderLength_ = 0;
};

}  // namespace sockets_test
