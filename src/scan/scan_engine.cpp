#include "scan/scan_engine.h"

#include <netinet/ip_icmp.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "nbns/requests.h"
#include "scan/posix_datagram_socket.h"

namespace cli {

namespace {

using namespace std::chrono_literals;

// Datagrams read, and queued errors taken, per call of the socket. A drain reads on until
// the socket is empty, but no more than answers to every host under way, each perhaps
// repeated, and this many more: a flood of anything else must not hold the scan there.
constexpr std::size_t kBatch = 64;
constexpr std::size_t kDrainBeyondWindow = 256;
// Results written between two drains: writing must not keep answers waiting, or the
// socket's buffer would fill and drop them.
constexpr std::size_t kDeliveriesBetweenReads = 256;
// Sends per wake-up, in one batch: a send to a neighbour still being resolved costs some
// 100 us, so a long burst would leave answers unread.
constexpr std::size_t kSendsPerWake = 64;
constexpr std::size_t kLargestDatagram = 65536;
constexpr auto kProgressEvery = 200ms;
// A send that failed with an earlier datagram's ICMP error is tried again after the queued
// errors are taken, this many times at most; new errors may keep arriving meanwhile.
constexpr int kSendTries = 4;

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

double millisecondsBetween(ScanClock::TimePoint from, ScanClock::TimePoint to) {
    return std::max(0.0, std::chrono::duration<double, std::milli>(to - from).count());
}

// When a datagram or error arrived: the socket's time when it tells one, never later than
// when it was read.
ScanClock::TimePoint arrival(ScanClock::TimePoint arrivedAt, ScanClock::TimePoint readAt) {
    return arrivedAt == ScanClock::TimePoint{} ? readAt : std::min(arrivedAt, readAt);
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
    : ScanEngine(targets, options, std::make_unique<PosixDatagramSocket>(),
                 std::make_unique<SteadyClock>()) {}

ScanEngine::ScanEngine(const TargetList& targets, ScanOptions options,
                       std::unique_ptr<DatagramSocket> socket, std::unique_ptr<ScanClock> clock)
    : targets_(targets),
      options_(options),
      ownSocket_(std::move(socket)),
      ownClock_(std::move(clock)),
      socket_(*ownSocket_),
      clock_(*ownClock_) {
    counters_.total = targets.size();
}

ScanEngine::ScanEngine(const TargetList& targets, ScanOptions options, DatagramSocket& socket,
                       ScanClock& clock)
    : targets_(targets), options_(options), socket_(socket), clock_(clock) {
    counters_.total = targets.size();
}

ScanEngine::~ScanEngine() = default;

QString ScanEngine::open() {
    return socket_.open(options_.sourcePort);
}

ScanEngine::Slot* ScanEngine::slotOf(std::uint64_t seq) {
    if (seq < firstSeq_ || seq - firstSeq_ >= slots_.size()) {
        return nullptr;
    }
    return &slots_[static_cast<std::size_t>(seq - firstSeq_)];
}

ScanEngine::Slot* ScanEngine::slotAt(std::uint32_t address) {
    const auto found = seqOf_.find(address);
    return found == seqOf_.end() ? nullptr : slotOf(found->second);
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

ScanEngine::TimePoint ScanEngine::timerAt(std::size_t timer, const Slot& slot) const {
    const auto offset = timer < static_cast<std::size_t>(options_.retries)
                            ? schedule_.requestAt(static_cast<int>(timer) + 1)
                            : schedule_.deadline();
    return slot.firstSent + std::chrono::duration_cast<TimePoint::duration>(offset);
}

void ScanEngine::expire(TimePoint now) {
    const std::size_t deadline = timers_.size() - 1;
    for (std::size_t timer = 0; timer < timers_.size(); ++timer) {
        auto& queue = timers_[timer];
        while (!queue.empty()) {
            Slot* slot = slotOf(queue.front());
            if (slot != nullptr && !slot->decided && timerAt(timer, *slot) > now) {
                break;
            }
            const std::uint64_t seq = queue.front();
            queue.pop_front();
            if (slot == nullptr || slot->decided) {
                continue;
            }
            if (timer == deadline) {
                decide(*slot, Outcome::NoReply, {});
            } else if (!slot->resendQueued) {
                slot->resendQueued = true;
                resends_.push_back(seq);
            }
        }
    }
}

ScanEngine::TimePoint ScanEngine::nextTimerAt(TimePoint latest) {
    for (std::size_t timer = 0; timer < timers_.size(); ++timer) {
        auto& queue = timers_[timer];
        while (!queue.empty()) {
            const Slot* slot = slotOf(queue.front());
            if (slot != nullptr && !slot->decided) {
                latest = std::min(latest, timerAt(timer, *slot));
                break;
            }
            queue.pop_front();
        }
    }
    return latest;
}

bool ScanEngine::nextToSend(std::uint64_t* seq) {
    while (!resends_.empty()) {
        *seq = resends_.front();
        resends_.pop_front();
        Slot* slot = slotOf(*seq);
        if (slot != nullptr && !slot->decided) {
            slot->resendQueued = false;
            return true;
        }
    }
    std::uint32_t address = 0;
    if (slots_.size() >= options_.window || !nextAddress(&address)) {
        return false;
    }
    *seq = firstSeq_ + slots_.size();
    Slot& slot = slots_.emplace_back();
    slot.result.address = address;
    slot.result.transactionId = static_cast<std::uint16_t>(random_() & 0xFFFF);
    seqOf_.emplace(address, *seq);
    return true;
}

void ScanEngine::markSent(Slot& slot, std::uint64_t seq, TimePoint at) {
    ++counters_.sent;
    if (slot.result.requests++ == 0) {
        slot.firstSent = at;
        for (auto& queue : timers_) {
            queue.push_back(seq);
        }
    }
    slot.lastSent = at;
}

void ScanEngine::sendDue(TimePoint now) {
    std::array<std::uint64_t, kSendsPerWake> seqs{};
    std::array<nbns::RequestBytes, kSendsPerWake> requests{};
    std::array<OutgoingDatagram, kSendsPerWake> batch{};
    std::size_t count = 0;
    while (count < kSendsPerWake && pacer_->mayNowSend(now) && nextToSend(&seqs[count])) {
        const HostResult& host = slotOf(seqs[count])->result;
        requests[count] = nbns::NodeStatusRequest(host.transactionId);
        batch[count] = {host.address, options_.port, requests[count]};
        pacer_->sent();
        ++count;
    }
    std::size_t at = 0;
    int tries = 0;
    while (at < count) {
        const SendResult sent = socket_.send(std::span(batch).subspan(at, count - at));
        const TimePoint sentAt = clock_.now();  // the deadline runs from when the request went
        for (std::size_t i = at; i < at + sent.sent; ++i) {
            markSent(*slotOf(seqs[i]), seqs[i], sentAt);
        }
        at += sent.sent;
        if (at == count) {
            break;
        }
        if (sent.sent > 0) {
            tries = 0;  // the tries count for one datagram kept failing
        }
        Slot& failed = *slotOf(seqs[at]);
        if (sent.error == EAGAIN || sent.error == ENOBUFS) {
            break;
        }
        // An ICMP error about an earlier datagram fails the next send on the socket; it is
        // queued too. With one queued, this send may be innocent: take them and try again.
        if (mayBeEarlierError(sent.error) && takeErrors(sentAt) > 0) {
            if (++tries == kSendTries) {
                break;
            }
            if (failed.decided) {
                ++at;
            }
            continue;
        }
        ++counters_.sent;
        ++failed.result.requests;
        failed.lastSent = sentAt;
        decide(failed, Outcome::Unreachable, errnoText("send", sent.error));
        ++at;
    }
    if (at == count) {
        return;
    }
    // No room, or errors keep coming: the rest wait, in their order, for a moment.
    for (std::size_t i = count; i > at; --i) {
        Slot& slot = *slotOf(seqs[i - 1]);
        if (!slot.decided) {
            slot.resendQueued = true;
            resends_.push_front(seqs[i - 1]);
        }
    }
    pacer_->noRoom(clock_.now());
}

void ScanEngine::takeReply(const IncomingDatagram& datagram, TimePoint now) {
    ++counters_.received;
    const std::span<const std::uint8_t> bytes = datagram.buffer.first(datagram.size);
    if (bytes.size() < 2 || datagram.port != options_.port) {
        ++counters_.foreign;
        return;
    }
    const auto id = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    Slot* slot = slotAt(datagram.address);
    if (slot == nullptr) {
        const auto earlier = finished_.find(datagram.address);
        if (earlier == finished_.end() || earlier->second.transactionId != id) {
            if (!takeFromOtherAddress(datagram, id, now)) {
                ++counters_.foreign;
            }
        } else if (earlier->second.answered) {
            ++counters_.duplicates;
        } else {
            ++counters_.late;
        }
        return;
    }
    if (id != slot->result.transactionId || slot->result.requests == 0) {
        if (!takeFromOtherAddress(datagram, id, now)) {
            ++counters_.foreign;
        }
        return;
    }
    const TimePoint arrived = arrival(datagram.arrivedAt, now);
    if (!slot->decided && arrived > timerAt(timers_.size() - 1, *slot)) {
        decide(*slot, Outcome::NoReply, {});
    }
    if (slot->decided) {
        if (slot->result.outcome == Outcome::NoReply) {
            ++counters_.late;
        } else {
            ++counters_.duplicates;
        }
        return;
    }
    slot->result.replyMs = millisecondsBetween(slot->lastSent, arrived);
    slot->result.reply = nbns::DecodeNodeStatus(bytes);
    if (slot->result.reply.ok()) {
        decide(*slot, Outcome::Answered, {});
    } else {
        decide(*slot, Outcome::Malformed, nbns::FaultText(slot->result.reply.fault));
    }
}

// A host with several addresses may answer the request sent to one of them from another
// (the one its routing prefers). Such a datagram comes from no host under way with its
// transaction id; it is taken as the answer of the one host under way that was sent this
// id, when it is a well-formed answer and no other host has the same id.
bool ScanEngine::takeFromOtherAddress(const IncomingDatagram& datagram, std::uint16_t id,
                                      TimePoint now) {
    // Only a response is worth the search through the hosts under way.
    if (!options_.acceptOtherAddress ||
        datagram.size < static_cast<std::size_t>(nbns::kHeaderSize) ||
        (((datagram.buffer[2] << 8) | datagram.buffer[3]) & nbns::kResponseBit) == 0) {
        return false;
    }
    Slot* asked = nullptr;
    for (Slot& slot : slots_) {
        if (!slot.decided && slot.result.requests > 0 && slot.result.transactionId == id &&
            slot.result.address != datagram.address) {
            if (asked != nullptr) {
                return false;
            }
            asked = &slot;
        }
    }
    if (asked == nullptr) {
        return false;
    }
    nbns::NodeStatusReply reply = nbns::DecodeNodeStatus(datagram.buffer.first(datagram.size));
    if (!reply.ok()) {
        return false;
    }
    const TimePoint arrived = arrival(datagram.arrivedAt, now);
    if (arrived > timerAt(timers_.size() - 1, *asked)) {
        return false;
    }
    asked->result.replyMs = millisecondsBetween(asked->lastSent, arrived);
    asked->result.reply = std::move(reply);
    asked->result.answeredFrom = datagram.address;
    decide(*asked, Outcome::Answered, {});
    return true;
}

bool ScanEngine::readReplies(TimePoint now, TimePoint* upTo) {
    std::array<IncomingDatagram, kBatch> batch{};
    for (std::size_t i = 0; i < kBatch; ++i) {
        batch[i].buffer = std::span(receiveArea_.get() + i * kLargestDatagram, kLargestDatagram);
    }
    const std::size_t bound = 2 * options_.window + kDrainBeyondWindow;
    for (std::size_t read = 0; read < bound;) {
        const std::size_t n = socket_.receive(batch);
        for (std::size_t i = 0; i < n; ++i) {
            takeReply(batch[i], now);
        }
        read += n;
        if (n < batch.size()) {
            return true;
        }
        *upTo = arrival(batch[n - 1].arrivedAt, now);
    }
    return false;
}

std::size_t ScanEngine::takeErrors(TimePoint now) {
    std::array<IcmpReport, kBatch> batch{};
    std::size_t taken = 0;
    const std::size_t bound = 2 * options_.window + kDrainBeyondWindow;
    while (taken < bound) {
        const std::size_t n = socket_.readErrors(batch);
        taken += n;
        for (std::size_t i = 0; i < n; ++i) {
            takeError(batch[i], now);
        }
        if (n < batch.size()) {
            break;
        }
    }
    return taken;
}

void ScanEngine::takeError(const IcmpReport& report, TimePoint now) {
    if (report.port != options_.port) {
        return;
    }
    // Linux reports a neighbour that never answered ARP about 3 s after it began to ask,
    // which may be before or after this host's deadline when earlier traffic began the
    // asking, and only for so many hosts a second: the report would make the outcome a
    // matter of timing. Such an address stays without reply.
    if (report.fromThisHost && report.type == ICMP_DEST_UNREACH &&
        report.code == ICMP_HOST_UNREACH) {
        ++counters_.unresolved;
        return;
    }
    Slot* slot = slotAt(report.address);
    const TimePoint arrived = arrival(report.arrivedAt, now);
    if (slot != nullptr && !slot->decided && slot->result.requests > 0 &&
        arrived > timerAt(timers_.size() - 1, *slot)) {
        decide(*slot, Outcome::NoReply, {});
    }
    if (slot == nullptr || slot->decided || slot->result.requests == 0) {
        if ((slot != nullptr && slot->decided) || finished_.contains(report.address)) {
            ++counters_.lateErrors;
        }
        return;
    }
    slot->result.replyMs = millisecondsBetween(slot->lastSent, arrived);
    if (report.type == ICMP_DEST_UNREACH && report.code == ICMP_PORT_UNREACH) {
        decide(*slot, Outcome::Refused, QStringLiteral("ICMP port unreachable"));
    } else if (report.type == ICMP_DEST_UNREACH && report.code == ICMP_NET_UNREACH) {
        decide(*slot, Outcome::Unreachable, QStringLiteral("ICMP network unreachable"));
    } else if (report.type == ICMP_DEST_UNREACH && report.code == ICMP_HOST_UNREACH) {
        decide(*slot, Outcome::Unreachable, QStringLiteral("ICMP host unreachable"));
    } else {
        decide(*slot, Outcome::Unreachable,
               QStringLiteral("ICMP type %1 code %2").arg(report.type).arg(report.code));
    }
}

ScanEngine::TimePoint ScanEngine::takeArrivals() {
    TimePoint upTo = clock_.now();
    takeErrors(upTo);
    readReplies(upTo, &upTo);
    return upTo;
}

void ScanEngine::deliver(const ResultSink& onResult) {
    std::size_t delivered = 0;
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
        if (++delivered % kDeliveriesBetweenReads == 0) {
            takeArrivals();
        }
    }
}

double ScanEngine::secondsLeft(TimePoint now) const {
    if (rangeIndex_ < targets_.ranges().size()) {
        return -1;
    }
    const auto timeout = std::chrono::milliseconds(options_.timeoutMs);
    TimePoint end = now;
    for (const Slot& slot : slots_) {
        if (!slot.decided) {
            end =
                std::max(end, slot.result.requests > 0 ? slot.firstSent + timeout : now + timeout);
        }
    }
    return std::chrono::duration<double>(end - now).count();
}

ScanCounters ScanEngine::run(const ResultSink& onResult, const ProgressSink& onProgress) {
    const TimePoint started = clock_.now();
    // Every host is done by its deadline, once its first request has gone: the sends take
    // total * requests / rate at most, and the window lets one batch through per deadline.
    const double perHost = options_.timeoutMs / 1000.0;
    const double batches =
        static_cast<double>(counters_.total) / static_cast<double>(options_.window) + 1;
    const double sending = options_.rate > 0 ? static_cast<double>(counters_.total) *
                                                   schedule_.requests() / options_.rate
                                             : 0;
    const TimePoint limit =
        started + std::chrono::duration_cast<TimePoint::duration>(
                      std::chrono::duration<double>(sending + batches * perHost + 5));
    pacer_.emplace(options_.rate, started);
    receiveArea_.reset(new std::uint8_t[kBatch * kLargestDatagram]);
    TimePoint nextProgress = started + kProgressEvery;
    while (counters_.done < counters_.total) {
        const TimePoint now = takeArrivals();
        if (now > limit) {
            break;
        }
        expire(now);
        // Hosts delivered first make room in the window for the next ones at once.
        deliver(onResult);
        sendDue(now);
        deliver(onResult);
        if (counters_.done == counters_.total) {
            break;
        }
        if (now >= nextProgress) {
            if (onProgress) {
                counters_.elapsedSeconds = std::chrono::duration<double>(now - started).count();
                counters_.secondsLeft = secondsLeft(now);
                onProgress(counters_);
            }
            nextProgress = now + kProgressEvery;
        }
        TimePoint wakeAt = nextTimerAt(std::min(limit, nextProgress));
        const bool moreToSend = !resends_.empty() || (slots_.size() < options_.window &&
                                                      rangeIndex_ < targets_.ranges().size());
        if (moreToSend) {
            wakeAt = std::min(wakeAt, pacer_->nextAt());
        }
        socket_.wait(wakeAt);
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
    counters_.elapsedSeconds = std::chrono::duration<double>(clock_.now() - started).count();
    if (onProgress) {
        onProgress(counters_);
    }
    return counters_;
}

}  // namespace cli
