#include "udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace platform_test {
namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

UdpPeer::UdpPeer() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a UDP socket on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
}

UdpPeer::~UdpPeer() {
    close();
}

std::optional<Datagram> UdpPeer::receive() {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 2000) != 1) {
        return std::nullopt;
    }
    std::array<char, 65536> buffer{};
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    const ssize_t received = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                        reinterpret_cast<sockaddr*>(&from), &length);
    if (received < 0) {
        return std::nullopt;
    }
    return Datagram{std::string(buffer.data(), static_cast<std::size_t>(received)),
                    ntohs(from.sin_port)};
}

void UdpPeer::sendTo(std::uint16_t port, std::string_view bytes) {
    const sockaddr_in address = loopback(port);
    if (::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                 sizeof(address)) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot send from the UDP peer");
    }
}

void UdpPeer::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::uint16_t unusedPort() {
    UdpPeer bound;
    return bound.port();
}

}  // namespace platform_test
