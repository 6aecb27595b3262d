#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace sockets_test {

LoopbackPeer::LoopbackPeer() {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket_ < 0) {
        return;
    }
    const timeval timeout{5, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(socket_);
        socket_ = -1;
        return;
    }
    port_ = address.sin_port;
}

LoopbackPeer::~LoopbackPeer() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

std::uint32_t LoopbackPeer::addressInNetworkOrder() const {
    return htonl(INADDR_LOOPBACK);
}

bool LoopbackPeer::receive() {
    char buffer[2048];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    if (::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                   &fromLength) < 0) {
        return false;
    }
    std::memcpy(sender_.data(), &from, sizeof from);
    senderLength_ = fromLength;
    return true;
}

bool LoopbackPeer::answer(const QByteArray& datagram) {
    sockaddr_in to{};
    std::memcpy(&to, sender_.data(), sizeof to);
    return ::sendto(socket_, datagram.constData(), static_cast<std::size_t>(datagram.size()), 0,
                    reinterpret_cast<const sockaddr*>(&to),
                    senderLength_) == static_cast<ssize_t>(datagram.size());
}

}  // namespace sockets_test
