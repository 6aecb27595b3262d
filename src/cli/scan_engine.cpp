#include "cli/scan_engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "query/node_status_request.h"

namespace cli {

namespace {

using namespace std::chrono_literals;

// Datagrams read, and queued errors taken, per wake-up: enough to keep up with a burst,
// few enough that sends and timeouts are not starved.
constexpr int kReadsPerWake = 256;
constexpr auto kProgressEvery = 200ms;
// A send the kernel had no room for is tried again this much later.
constexpr auto kSendBackoff = 1ms;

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

// Errors that a send reports for an ICMP message about an earlier datagram rather than
// about the one it is sending (Linux keeps one pending error per socket).
bool mayBeEarlierError(int code) {
    return code == ECONNREFUSED || code == EHOSTUNREACH || code == ENETUNREACH ||
           code == EHOSTDOWN || code == ECONNRESET;
}

}  // namespace

QString outcomeKey(Outcome outcome) {
    switch (outcome) {
        case Outcome::Answered:
            return QStringLiteral("answered");
        case Outcome::NoReply:
            return QStringLiteral("no_reply");
        case Outcome::Unreachable:
            return QStringLiteral("unreachable");
        case Outcome::Refused:
            return QStringLiteral("refused");
        case Outcome::Malformed:
            return QStringLiteral("malformed");
    }
    return {};
}

ScanEngine::ScanEngine(const TargetList& targets, ScanOptions options)
    : targets_(targets), options_(options), random_(std::random_device{}()) {
    counters_.total = targets.size();
}

ScanEngine::~ScanEngine() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QString ScanEngine::open() {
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
    // Room for the answers of a burst of requests (up to about 4.7 kB each).
    const int buffer = 4 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (options_.sourcePort) {
        const sockaddr_in local = endpoint(INADDR_ANY, *options_.sourcePort);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            return errnoText("bind to the source port", errno);
        }
    }
    return {};
}

ScanEngine::Slot* ScanEngine::slotOf(std::uint64_t seq) {
    if (seq < firstSeq_ || seq - firstSeq_ >= slots_.size()) {
        return nullptr;
    }
    return &slots_[static_cast<std::size_t>(seq - firstSeq_)];
}

bool ScanEngine::nextAddress(std::uint32_t* address) {
    const auto& ranges = targets_.ranges();
    if (rangeIndex_ >= ranges.size()) {
        return false;
    }
    *address = static_cast<std::uint32_t>(ranges[rangeIndex_].first + rangeOffset_);
    if (++rangeOffset_ == ranges[rangeIndex_].size()) {
        ++rangeIndex_;
        rangeOffset_ = 0;
    }
    return true;
}

void ScanEngine::decide(Slot& slot, Outcome outcome, QString detail) {
    slot.decided = true;
    slot.result.outcome = outcome;
    slot.result.detail = std::move(detail);
    ++counters_.done;
    if (outcome == Outcome::Answered) {
        ++counters_.answered;
    }
}

void ScanEngine::expire(Clock::time_point now) {
    while (!expiries_.empty() && expiries_.front().at <= now) {
        const Expiry expiry = expiries_.front();
        expiries_.pop_front();
        Slot* slot = slotOf(expiry.seq);
        if (slot == nullptr || slot->decided || slot->result.requests != expiry.request) {
            continue;
        }
        if (slot->result.requests <= options_.retries) {
            retries_.push_back(expiry.seq);
        } else {
            decide(*slot, Outcome::NoReply, {});
        }
    }
}

bool ScanEngine::sendRequest(std::uint64_t seq, Clock::time_point now) {
    Slot& slot = *slotOf(seq);
    basNetBios::NodeStatusRequestBytes request = basNetBios::NodeStatusRequest();
    request[0] = static_cast<std::uint8_t>(slot.result.transactionId >> 8);
    request[1] = static_cast<std::uint8_t>(slot.result.transactionId & 0xFF);
    const sockaddr_in to = endpoint(slot.result.address, options_.port);
    ssize_t sent = -1;
    int code = 0;
    // One retry after taking queued errors: a pending error may belong to another host.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sent = ::sendto(fd_, request.data(), request.size(), 0,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
        code = errno;
        if (sent >= 0 || !mayBeEarlierError(code)) {
            break;
        }
        readErrors();
        if (slot.decided) {
            return true;
        }
    }
    if (sent < 0 && (code == EAGAIN || code == ENOBUFS)) {
        return false;
    }
    ++counters_.sent;
    ++slot.result.requests;
    slot.lastSent = now;
    if (sent < 0) {
        decide(slot, Outcome::Unreachable, errnoText("send", code));
        return true;
    }
    expiries_.push_back(
        {now + std::chrono::milliseconds(options_.timeoutMs), seq, slot.result.requests});
    return true;
}

void ScanEngine::sendDue(Clock::time_point now) {
    const auto interval = options_.rate > 0
                              ? std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(1.0 / options_.rate))
                              : Clock::duration::zero();
    // A pause in sending earns no burst afterwards.
    if (nextSendAt_ + interval < now) {
        nextSendAt_ = now;
    }
    // Bounded by the window: each pass either sends, skips a decided retry, or stops.
    for (std::size_t pass = 0; pass <= options_.window * 2 && nextSendAt_ <= now; ++pass) {
        std::uint64_t seq = 0;
        bool fresh = false;
        if (!retries_.empty()) {
            seq = retries_.front();
            const Slot* slot = slotOf(seq);
            if (slot == nullptr || slot->decided) {
                retries_.pop_front();
                continue;
            }
        } else {
            std::uint32_t address = 0;
            if (slots_.size() >= options_.window || !nextAddress(&address)) {
                return;
            }
            seq = firstSeq_ + slots_.size();
            Slot& slot = slots_.emplace_back();
            slot.result.address = address;
            slot.result.transactionId = static_cast<std::uint16_t>(random_() & 0xFFFF);
            seqOf_.emplace(address, seq);
            fresh = true;
        }
        if (!sendRequest(seq, now)) {
            nextSendAt_ = now + kSendBackoff;
            if (fresh) {
                retries_.push_front(seq);
            }
            return;
        }
        if (!fresh) {
            retries_.pop_front();
        }
        nextSendAt_ += interval;
    }
}

void ScanEngine::readReplies() {
    std::array<std::uint8_t, 65536> buffer{};
    for (int i = 0; i < kReadsPerWake; ++i) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0) {
            if (mayBeEarlierError(errno)) {
                continue;  // the socket's pending ICMP error; the queue has the details
            }
            return;
        }
        ++counters_.received;
        const std::uint32_t address = ntohl(from.sin_addr.s_addr);
        const std::span<const std::uint8_t> datagram(buffer.data(), static_cast<std::size_t>(n));
        if (n < 2 || ntohs(from.sin_port) != options_.port) {
            ++counters_.foreign;
            continue;
        }
        const auto id = static_cast<std::uint16_t>((datagram[0] << 8) | datagram[1]);
        const auto found = seqOf_.find(address);
        Slot* slot = found == seqOf_.end() ? nullptr : slotOf(found->second);
        if (slot == nullptr) {
            const auto earlier = finished_.find(address);
            if (earlier == finished_.end() || earlier->second.transactionId != id) {
                ++counters_.foreign;
            } else if (earlier->second.answered) {
                ++counters_.duplicates;
            } else {
                ++counters_.late;
            }
            continue;
        }
        if (id != slot->result.transactionId) {
            ++counters_.foreign;
            continue;
        }
        if (slot->decided) {
            if (slot->result.outcome == Outcome::NoReply) {
                ++counters_.late;
            } else {
                ++counters_.duplicates;
            }
            continue;
        }
        slot->result.replyMs =
            std::chrono::duration<double, std::milli>(Clock::now() - slot->lastSent).count();
        slot->result.reply = basNetBios::DecodeNodeStatus(datagram);
        if (slot->result.reply.ok()) {
            decide(*slot, Outcome::Answered, {});
        } else {
            decide(*slot, Outcome::Malformed,
                   basNetBios::DecodeFaultText(slot->result.reply.fault));
        }
    }
}

void ScanEngine::readErrors() {
    for (int i = 0; i < kReadsPerWake; ++i) {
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
            return;
        }
        const sock_extended_err* error = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) {
                error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
            }
        }
        if (error == nullptr || error->ee_origin != SO_EE_ORIGIN_ICMP ||
            ntohs(original.sin_port) != options_.port) {
            continue;
        }
        const auto found = seqOf_.find(ntohl(original.sin_addr.s_addr));
        Slot* slot = found == seqOf_.end() ? nullptr : slotOf(found->second);
        if (slot == nullptr || slot->decided) {
            continue;
        }
        slot->result.replyMs =
            std::chrono::duration<double, std::milli>(Clock::now() - slot->lastSent).count();
        const QString what =
            QStringLiteral("ICMP type %1 code %2").arg(error->ee_type).arg(error->ee_code);
        if (error->ee_type == ICMP_DEST_UNREACH && error->ee_code == ICMP_PORT_UNREACH) {
            decide(*slot, Outcome::Refused, QStringLiteral("ICMP port unreachable"));
        } else if (error->ee_type == ICMP_DEST_UNREACH) {
            const bool net = error->ee_code == ICMP_NET_UNREACH;
            decide(*slot, Outcome::Unreachable,
                   net ? QStringLiteral("ICMP network unreachable")
                   : error->ee_code == ICMP_HOST_UNREACH ? QStringLiteral("ICMP host unreachable")
                                                         : what);
        } else {
            decide(*slot, Outcome::Unreachable, what);
        }
    }
}

void ScanEngine::deliver(const ResultSink& onResult) {
    while (!slots_.empty() && slots_.front().decided) {
        const HostResult& result = slots_.front().result;
        onResult(result);
        seqOf_.erase(result.address);
        finished_[result.address] = {result.transactionId, result.outcome != Outcome::NoReply};
        finishedOrder_.push_back(result.address);
        if (finishedOrder_.size() > options_.window) {
            finished_.erase(finishedOrder_.front());
            finishedOrder_.pop_front();
        }
        slots_.pop_front();
        ++firstSeq_;
    }
}

double ScanEngine::secondsLeft(Clock::time_point now) {
    if (rangeIndex_ < targets_.ranges().size()) {
        return -1;
    }
    const auto timeout = std::chrono::milliseconds(options_.timeoutMs);
    Clock::time_point end = now;
    for (const Expiry& expiry : expiries_) {
        const Slot* slot = slotOf(expiry.seq);
        if (slot != nullptr && !slot->decided && slot->result.requests == expiry.request) {
            end = std::max(end, expiry.at + (options_.retries + 1 - expiry.request) * timeout);
        }
    }
    for (const std::uint64_t seq : retries_) {
        const Slot* slot = slotOf(seq);
        if (slot != nullptr && !slot->decided) {
            end = std::max(end, now + (options_.retries + 1 - slot->result.requests) * timeout);
        }
    }
    return std::chrono::duration<double>(end - now).count();
}

ScanCounters ScanEngine::run(const ResultSink& onResult, const ProgressSink& onProgress) {
    const auto started = Clock::now();
    // Every host is done within its requests' waits, once its first request has gone: the
    // sends take total / rate at most, and the window lets one batch through per wait.
    const double perHost = (options_.retries + 1) * options_.timeoutMs / 1000.0;
    const double batches =
        static_cast<double>(counters_.total) / static_cast<double>(options_.window) + 1;
    const double sending = options_.rate > 0 ? static_cast<double>(counters_.total) *
                                                   (options_.retries + 1) / options_.rate
                                             : 0;
    const auto limit =
        started + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(sending + batches * perHost + 5));
    nextSendAt_ = started;
    auto nextProgress = started + kProgressEvery;
    while (counters_.done < counters_.total) {
        auto now = Clock::now();
        if (now > limit) {
            break;
        }
        expire(now);
        sendDue(now);
        deliver(onResult);
        if (counters_.done == counters_.total) {
            break;
        }
        if (onProgress && now >= nextProgress) {
            counters_.elapsedSeconds = std::chrono::duration<double>(now - started).count();
            counters_.secondsLeft = secondsLeft(now);
            onProgress(counters_);
            nextProgress = now + kProgressEvery;
        }
        auto wakeAt = std::min(limit, nextProgress);
        if (!expiries_.empty()) {
            wakeAt = std::min(wakeAt, expiries_.front().at);
        }
        const bool moreToSend = !retries_.empty() || (slots_.size() < options_.window &&
                                                      rangeIndex_ < targets_.ranges().size());
        if (moreToSend) {
            wakeAt = std::min(wakeAt, nextSendAt_);
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - Clock::now());
        pollfd watch{fd_, POLLIN, 0};
        ::poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(0, wait.count())));
        if ((watch.revents & POLLERR) != 0) {
            readErrors();
        }
        if ((watch.revents & POLLIN) != 0) {
            readReplies();
        }
    }
    // Past the time limit (which a working scan never reaches) every open host is given up.
    for (Slot& slot : slots_) {
        if (!slot.decided) {
            decide(slot, Outcome::NoReply, QStringLiteral("scan time limit reached"));
        }
    }
    deliver(onResult);
    std::uint32_t address = 0;
    while (nextAddress(&address)) {
        HostResult result;
        result.address = address;
        result.detail = QStringLiteral("scan time limit reached");
        ++counters_.done;
        onResult(result);
    }
    counters_.elapsedSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (onProgress) {
        onProgress(counters_);
    }
    return counters_;
}

}  // namespace cli
