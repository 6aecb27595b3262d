#include "scan/posix_datagram_socket.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "scan/stop_signals.h"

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

// Senders whose ownership is remembered.
constexpr std::size_t kOwnAddressesKept = 4096;

// Datagrams per system call.
constexpr std::size_t kCallBatch = 64;

// Room for the ancillary data of one datagram: its arrival time and, on the error queue,
// the ICMP error with its sender's address.
struct Control {
    alignas(cmsghdr) std::array<char, 256> bytes;
};

// One message of a receive batch: the sender (or, from the error queue, the original
// destination) into name, the data into io, the ancillary data into control.
void describeReceive(msghdr& message, sockaddr_in& name, iovec& io, Control& control) {
    message.msg_name = &name;
    message.msg_namelen = sizeof name;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control.bytes.data();
    message.msg_controllen = control.bytes.size();
}

// The kernel stamps arrivals on the system clock; the scan runs on the monotonic one.
struct ClockPair {
    std::chrono::steady_clock::time_point steady;
    std::chrono::system_clock::time_point system;

    static ClockPair now() {
        return {std::chrono::steady_clock::now(), std::chrono::system_clock::now()};
    }
    // The message's arrival on the monotonic clock; the epoch when it carries none.
    std::chrono::steady_clock::time_point arrival(msghdr& message) const {
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                const auto at = std::chrono::system_clock::time_point(
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::seconds(stamp.tv_sec) +
                        std::chrono::nanoseconds(stamp.tv_nsec)));
                return steady -
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(system - at);
            }
        }
        return {};
    }
};

}  // namespace

QString errnoText(const char* what, int code) {
    return QStringLiteral("%1: %2").arg(QLatin1StringView(what),
                                        QString::fromLocal8Bit(std::strerror(code)));
}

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
    // The time each datagram and error arrived, so that one read late still counts by it.
    if (::setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) {
        return errnoText("SO_TIMESTAMPNS", errno);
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
    while (result.sent < batch.size()) {
        const std::size_t n = std::min(batch.size() - result.sent, kCallBatch);
        std::array<sockaddr_in, kCallBatch> to{};
        std::array<iovec, kCallBatch> data{};
        std::array<mmsghdr, kCallBatch> messages{};
        for (std::size_t i = 0; i < n; ++i) {
            const OutgoingDatagram& datagram = batch[result.sent + i];
            to[i] = endpoint(datagram.address, datagram.port);
            data[i] = {const_cast<std::uint8_t*>(datagram.bytes.data()), datagram.bytes.size()};
            messages[i].msg_hdr.msg_name = &to[i];
            messages[i].msg_hdr.msg_namelen = sizeof to[i];
            messages[i].msg_hdr.msg_iov = &data[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int sent = ::sendmmsg(fd_, messages.data(), static_cast<unsigned>(n), 0);
        if (sent < 0) {
            result.error = errno;
            return result;
        }
        result.sent += static_cast<std::size_t>(sent);
        if (static_cast<std::size_t>(sent) < n) {
            // The call stops at the first datagram that fails; the next one tells why.
            const OutgoingDatagram& next = batch[result.sent];
            const sockaddr_in nextTo = endpoint(next.address, next.port);
            if (::sendto(fd_, next.bytes.data(), next.bytes.size(), 0,
                         reinterpret_cast<const sockaddr*>(&nextTo), sizeof nextTo) < 0) {
                result.error = errno;
                return result;
            }
            ++result.sent;
        }
    }
    return result;
}

std::size_t PosixDatagramSocket::receive(std::span<IncomingDatagram> batch) {
    std::size_t filled = 0;
    // Each pending ICMP error fails one call; skipping one costs a call, so the number of
    // calls stays bounded by twice the batch.
    for (std::size_t call = 0; filled < batch.size() && call < 2 * batch.size(); ++call) {
        const std::size_t n = std::min(batch.size() - filled, kCallBatch);
        std::array<sockaddr_in, kCallBatch> from{};
        std::array<iovec, kCallBatch> data{};
        std::array<Control, kCallBatch> control;
        std::array<mmsghdr, kCallBatch> messages{};
        for (std::size_t i = 0; i < n; ++i) {
            IncomingDatagram& slot = batch[filled + i];
            data[i] = {slot.buffer.data(), slot.buffer.size()};
            describeReceive(messages[i].msg_hdr, from[i], data[i], control[i]);
        }
        const int got =
            ::recvmmsg(fd_, messages.data(), static_cast<unsigned>(n), MSG_DONTWAIT, nullptr);
        if (got < 0) {
            // Any other error is the socket's pending one, which a receive reports before
            // the datagrams waiting (an ICMP error of any kind, about any destination):
            // the error queue has its details.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            }
            continue;
        }
        const ClockPair clocks = ClockPair::now();
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            IncomingDatagram& slot = batch[filled + i];
            slot.size = messages[i].msg_len;
            slot.address = ntohl(from[i].sin_addr.s_addr);
            slot.port = ntohs(from[i].sin_port);
            slot.arrivedAt = clocks.arrival(messages[i].msg_hdr);
        }
        filled += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < n) {
            break;
        }
    }
    return filled;
}

std::size_t PosixDatagramSocket::readErrors(std::span<IcmpReport> batch) {
    std::size_t filled = 0;
    // Queue entries that are no ICMP error (none are expected) are skipped, within a bound.
    for (std::size_t call = 0; filled < batch.size() && call < 2 * batch.size(); ++call) {
        const std::size_t n = std::min(batch.size() - filled, kCallBatch);
        std::array<std::array<std::uint8_t, 512>, kCallBatch> data;
        std::array<Control, kCallBatch> control;
        std::array<sockaddr_in, kCallBatch> original{};
        std::array<iovec, kCallBatch> io{};
        std::array<mmsghdr, kCallBatch> messages{};
        for (std::size_t i = 0; i < n; ++i) {
            io[i] = {data[i].data(), data[i].size()};
            describeReceive(messages[i].msg_hdr, original[i], io[i], control[i]);
        }
        const int got = ::recvmmsg(fd_, messages.data(), static_cast<unsigned>(n),
                                   MSG_ERRQUEUE | MSG_DONTWAIT, nullptr);
        if (got <= 0) {
            break;
        }
        const ClockPair clocks = ClockPair::now();
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            msghdr& message = messages[i].msg_hdr;
            const sock_extended_err* error = nullptr;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) {
                    error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
                }
            }
            if (error == nullptr || error->ee_origin != SO_EE_ORIGIN_ICMP) {
                continue;
            }
            // Who sent it matters only for host unreachable (this machine's failed ARP);
            // asking for every refusal would cost two calls and an entry per target.
            const auto* sender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(error));
            const bool fromThisHost =
                error->ee_type == ICMP_DEST_UNREACH && error->ee_code == ICMP_HOST_UNREACH &&
                sender->sin_family == AF_INET && isOwnAddress(ntohl(sender->sin_addr.s_addr));
            batch[filled++] = {ntohl(original[i].sin_addr.s_addr),
                               ntohs(original[i].sin_port),
                               error->ee_type,
                               error->ee_code,
                               fromThisHost,
                               clocks.arrival(message)};
        }
        if (static_cast<std::size_t>(got) < n) {
            break;
        }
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
    // Senders of host unreachable are this machine and routers: few. Should there be many,
    // the cache starts over rather than grow with the targets.
    if (ownAddress_.size() >= kOwnAddressesKept) {
        ownAddress_.clear();
    }
    ownAddress_.emplace(address, own);
    return own;
}

Readiness PosixDatagramSocket::wait(ScanClock::TimePoint until, WakeFor wakeFor) {
    const auto left = until - std::chrono::steady_clock::now();
    const auto ns = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
    const timespec timeout{static_cast<time_t>(ns / 1000000000),
                           static_cast<long>(ns % 1000000000)};
    // A stop signal wakes the wait at once (stop_signals.h); the prober then asks why. A
    // negative descriptor is one ppoll passes over: waiting for the time alone, only the
    // time or a stop signal ends the wait.
    std::array<pollfd, 2> watch{
        {{wakeFor == WakeFor::Datagrams ? fd_ : -1, POLLIN, 0}, {stopWakeFd(), POLLIN, 0}}};
    ::ppoll(watch.data(), watch[1].fd >= 0 ? 2 : 1, &timeout, nullptr);
    if ((watch[1].revents & POLLIN) != 0) {
        drainStopWake();
    }
    return {(watch[0].revents & POLLIN) != 0, (watch[0].revents & POLLERR) != 0};
}

void PosixDatagramSocket::dropUnlessIdOfSource(std::optional<std::uint16_t> port, AddressIds ids) {
    if (!port) {
        ::setsockopt(fd_, SOL_SOCKET, SO_DETACH_FILTER, nullptr, 0);
        return;
    }
    // The filter sees the datagram from its UDP header on: the source port at 0, the
    // transaction id at 8; the IP header's source address through SKF_NET_OFF. Datagrams
    // from other ports pass, to be counted as foreign; one too short for an id fails its
    // load, which drops it (the scan would not take it either).
    constexpr unsigned char kToAccept = 7;  // from the port's test to the accepting return
    std::array<sock_filter, 11> program{{
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, *port, 0, kToAccept),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 8),
        BPF_STMT(BPF_MISC | BPF_TAX, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(SKF_NET_OFF + 12)),
        BPF_STMT(BPF_ALU | BPF_MUL | BPF_K, ids.multiplier),
        BPF_STMT(BPF_ALU | BPF_XOR | BPF_K, ids.mask),
        BPF_STMT(BPF_ALU | BPF_RSH | BPF_K, 16),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_X, 0, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF),
        BPF_STMT(BPF_RET | BPF_K, 0),
    }};
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Best effort, as the interface allows: without it every datagram is read and matched.
    ::setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter);
}

}  // namespace cli
