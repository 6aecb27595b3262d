#include "cli/posix_datagram_socket.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace cli {

namespace {

// Datagrams parked on a neighbour that is still being resolved (ARP takes about 3 s to
// give up) keep their place in the send buffer, about 830 bytes each. The default buffer
// (208 KiB) holds some 250 of them; then every send fails, to live hosts too. 4 MiB holds
// every request of a /24 with several resends. The kernel caps SO_SNDBUF at
// net.core.wmem_max; SO_SNDBUFFORCE, for a privileged process, passes that cap.
constexpr int kSendBuffer = 4 << 20;
// Room for the answers of a burst of requests (up to about 4.7 kB each).
constexpr int kReceiveBuffer = 4 << 20;

sockaddr_in endpoint(std::uint32_t address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    return to;
}

QString errnoText(const char* what, int code) {
    return QStringLiteral("%1: %2").arg(QLatin1StringView(what),
                                        QString::fromLocal8Bit(std::strerror(code)));
}

// Errors a receive reports for an ICMP message the error queue also holds.
bool isPendingIcmpError(int code) {
    return code == ECONNREFUSED || code == EHOSTUNREACH || code == ENETUNREACH ||
           code == EHOSTDOWN || code == ECONNRESET;
}

}  // namespace

PosixDatagramSocket::~PosixDatagramSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QString PosixDatagramSocket::open(std::optional<std::uint16_t> sourcePort) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return errnoText("socket", errno);
    }
    // ICMP errors for any destination of this unconnected socket, queued with the address
    // they concern.
    const int on = 1;
    if (::setsockopt(fd_, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
        return errnoText("IP_RECVERR", errno);
    }
    if (allowBroadcast_ && ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        return errnoText("SO_BROADCAST", errno);
    }
    // Best effort: a smaller buffer only means more sends wait for room.
    if (::setsockopt(fd_, SOL_SOCKET, SO_SNDBUFFORCE, &kSendBuffer, sizeof kSendBuffer) != 0) {
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    }
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    if (sourcePort) {
        const sockaddr_in local = endpoint(INADDR_ANY, *sourcePort);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            return errnoText("bind to the source port", errno);
        }
    }
    return {};
}

SendResult PosixDatagramSocket::send(std::span<const OutgoingDatagram> batch) {
    SendResult result;
    for (const OutgoingDatagram& datagram : batch) {
        const sockaddr_in to = endpoint(datagram.address, datagram.port);
        if (::sendto(fd_, datagram.bytes.data(), datagram.bytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
            result.error = errno;
            return result;
        }
        ++result.sent;
    }
    return result;
}

std::size_t PosixDatagramSocket::receive(std::span<IncomingDatagram> batch) {
    std::size_t filled = 0;
    // Each pending ICMP error fails one receive; skipping one costs a call, so the number
    // of calls stays bounded by twice the batch.
    for (std::size_t call = 0; filled < batch.size() && call < 2 * batch.size(); ++call) {
        IncomingDatagram& slot = batch[filled];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(fd_, slot.buffer.data(), slot.buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0) {
            if (isPendingIcmpError(errno)) {
                continue;  // the error queue has the details
            }
            break;
        }
        slot.size = static_cast<std::size_t>(n);
        slot.address = ntohl(from.sin_addr.s_addr);
        slot.port = ntohs(from.sin_port);
        ++filled;
    }
    return filled;
}

std::size_t PosixDatagramSocket::readErrors(std::span<IcmpReport> batch) {
    std::size_t filled = 0;
    // Queue entries that are no ICMP error (none are expected) are skipped, within a bound.
    for (std::size_t call = 0; filled < batch.size() && call < 2 * batch.size(); ++call) {
        std::array<std::uint8_t, 512> data{};
        alignas(cmsghdr) std::array<char, 512> control{};
        sockaddr_in original{};
        iovec io{data.data(), data.size()};
        msghdr message{};
        message.msg_name = &original;
        message.msg_namelen = sizeof original;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        if (::recvmsg(fd_, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            break;
        }
        const sock_extended_err* error = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) {
                error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
            }
        }
        if (error == nullptr || error->ee_origin != SO_EE_ORIGIN_ICMP) {
            continue;
        }
        const auto* sender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(error));
        const bool fromThisHost =
            sender->sin_family == AF_INET && isOwnAddress(ntohl(sender->sin_addr.s_addr));
        batch[filled++] = {ntohl(original.sin_addr.s_addr), ntohs(original.sin_port),
                           error->ee_type, error->ee_code, fromThisHost};
    }
    return filled;
}

bool PosixDatagramSocket::isOwnAddress(std::uint32_t address) {
    const auto known = ownAddress_.find(address);
    if (known != ownAddress_.end()) {
        return known->second;
    }
    // Only an address of this machine can be bound; asking costs two calls per sender, where
    // listing the interfaces costs a walk over all of them.
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in local = endpoint(address, 0);
    const bool own =
        probe >= 0 && ::bind(probe, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    if (probe >= 0) {
        ::close(probe);
    }
    ownAddress_.emplace(address, own);
    return own;
}

Readiness PosixDatagramSocket::wait(ScanClock::TimePoint until) {
    const auto left = until - std::chrono::steady_clock::now();
    const auto ns = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
    const timespec timeout{static_cast<time_t>(ns / 1000000000),
                           static_cast<long>(ns % 1000000000)};
    pollfd watch{fd_, POLLIN, 0};
    ::ppoll(&watch, 1, &timeout, nullptr);
    return {(watch.revents & POLLIN) != 0, (watch.revents & POLLERR) != 0};
}

}  // namespace cli
