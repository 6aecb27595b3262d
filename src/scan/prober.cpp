#include "scan/prober.h"

#include <netinet/ip_icmp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "scan/posix_datagram_socket.h"
#include "scan/stop_signals.h"

namespace cli {

namespace {

using namespace std::chrono_literals;

// Datagrams read, and queued errors taken, per call of the socket. A drain reads on until
// the socket is empty, but no more than answers to every host under way, each perhaps
// repeated, and this many more: a flood of anything else must not hold the prober there.
constexpr std::size_t kBatch = 64;
constexpr std::size_t kDrainBeyondWindow = 256;
// Results handed on between two drains: writing must not keep answers waiting, or the
// socket's buffer would fill and drop them.
constexpr std::size_t kDeliveriesBetweenReads = 256;
// Sends per wake-up, in one batch: a send to a neighbour still being resolved costs some
// 100 us, so a long burst would leave answers unread.
constexpr std::size_t kSendsPerWake = 64;
constexpr std::size_t kLargestDatagram = 65536;
// The largest NBNS datagram over UDP (RFC 1002, 4.2.1): room for any module's request.
constexpr std::size_t kLargestRequest = 576;
constexpr auto kProgressEvery = 200ms;
// A send that failed with an earlier datagram's ICMP error is tried again after the queued
// errors are taken, this many times at most; new errors may keep arriving meanwhile.
constexpr int kSendTries = 4;
// The longest a host without reply is held back for a late answer.
constexpr auto kLongestGrace = 2500ms;

double millisecondsBetween(ScanClock::TimePoint from, ScanClock::TimePoint to) {
    return std::max(0.0, std::chrono::duration<double, std::milli>(to - from).count());
}

// When a datagram or error arrived: the socket's time when it tells one, never later than
// when it was read.
ScanClock::TimePoint arrival(ScanClock::TimePoint arrivedAt, ScanClock::TimePoint readAt) {
    return arrivedAt == ScanClock::TimePoint{} ? readAt : std::min(arrivedAt, readAt);
}

std::pair<Outcome, QString> icmpOutcome(const IcmpReport& report) {
    if (report.type == ICMP_DEST_UNREACH && report.code == ICMP_PORT_UNREACH) {
        return {Outcome::Refused, QStringLiteral("ICMP port unreachable")};
    }
    if (report.type == ICMP_DEST_UNREACH && report.code == ICMP_NET_UNREACH) {
        return {Outcome::Unreachable, QStringLiteral("ICMP network unreachable")};
    }
    if (report.type == ICMP_DEST_UNREACH && report.code == ICMP_HOST_UNREACH) {
        return {Outcome::Unreachable, QStringLiteral("ICMP host unreachable")};
    }
    return {Outcome::Unreachable,
            QStringLiteral("ICMP type %1 code %2").arg(report.type).arg(report.code)};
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

Prober::Prober(ProbeModule& module, ProbeOptions options, DatagramSocket& socket, ScanClock& clock)
    : module_(module), options_(options), socket_(socket), clock_(clock) {
    if (options_.adaptiveTimeout) {
        adaptive_.emplace(std::chrono::milliseconds(options_.timeoutMs));
    }
    counters_.total = module.total();
    // Each host's answer comes from the address asked: its id follows from the address, so
    // the socket can drop what is not an answer before it is read.
    if (!module.traits().answersFromElsewhere) {
        addressIds_ = AddressIds{static_cast<std::uint32_t>(random_()) | 1u,
                                 static_cast<std::uint32_t>(random_())};
    }
    slotCount_ = static_cast<std::size_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(options_.window, counters_.total)));
}

Prober::~Prober() = default;

Prober::Slot* Prober::slotOf(std::uint64_t seq) {
    if (seq < firstSeq_ || seq - firstSeq_ >= slots_.size()) {
        return nullptr;
    }
    return &slots_[static_cast<std::size_t>(seq - firstSeq_)];
}

Prober::Slot* Prober::slotAt(std::uint32_t address) {
    const auto found = seqOf_.find(address);
    return found == seqOf_.end() ? nullptr : slotOf(found->second);
}

bool Prober::mayStartHost() const {
    return !stopping_ && slots_.size() < slotCount_ && started() < counters_.total;
}

std::uint16_t Prober::freshTransactionId(std::uint32_t address) {
    if (addressIds_) {
        return addressIds_->idFor(address);
    }
    auto id = static_cast<std::uint16_t>(random_() & 0xFFFF);
    // The id alone names the host an answer from elsewhere belongs to.
    while (seqWithId_.contains(id) && seqWithId_.size() < 0x10000) {
        id = static_cast<std::uint16_t>(random_() & 0xFFFF);
    }
    return id;
}

void Prober::decide(Slot& slot, Outcome outcome, QString detail) {
    slot.decided = true;
    slot.record.outcome = outcome;
    slot.record.detail = std::move(detail);
    if (options_.completionOrder) {
        completed_.push_back(slot.seq);
    }
    ++counters_.done;
    if (outcome == Outcome::Answered) {
        ++counters_.answered;
    }
}

void Prober::expireHost(Slot& slot) {
    decide(slot, Outcome::NoReply, {});
    if (options_.listensLate && !stopping_) {
        slot.heldUntil = deadlineOf(slot) + grace();
    }
}

RetrySchedule Prober::schedule() const {
    return {adaptive_ ? adaptive_->deadline() : std::chrono::milliseconds(options_.timeoutMs),
            options_.retries};
}

// While no host has answered in time, the whole network may be slower than the deadline:
// the grace is then as long as the deadline, else a quarter of it.
Prober::TimePoint::duration Prober::grace() const {
    const auto deadline = schedule().deadline();
    return std::min<TimePoint::duration>(answeredInTime_ ? deadline / 4 : deadline, kLongestGrace);
}

void Prober::sampleRoundTrip(TimePoint firstSent, TimePoint arrived) {
    if (adaptive_) {
        adaptive_->sample(std::max(arrived - firstSent, TimePoint::duration::zero()));
    }
}

// Changes no outcome, but says how long the deadline should have been: to the hosts still
// under way (an adaptive deadline) and to the user.
double Prober::takeLate(TimePoint firstSent, TimePoint arrived) {
    ++counters_.lateHosts;
    const double ms = millisecondsBetween(firstSent, arrived);
    counters_.latestLateMs = std::max(counters_.latestLateMs, ms);
    sampleRoundTrip(firstSent, arrived);
    return ms;
}

Prober::TimePoint Prober::timerAt(std::size_t timer, const Slot& slot) const {
    const RetrySchedule now = schedule();
    const auto offset = timer < static_cast<std::size_t>(options_.retries)
                            ? now.requestAt(static_cast<int>(timer) + 1)
                            : now.deadline();
    return slot.firstSent + std::chrono::duration_cast<TimePoint::duration>(offset);
}

void Prober::expire(TimePoint now) {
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
                expireHost(*slot);
            } else if (!slot->resendQueued) {
                slot->resendQueued = true;
                resends_.push_back(seq);
            }
        }
    }
}

Prober::TimePoint Prober::nextTimerAt(TimePoint latest) {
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

bool Prober::makeRoom() {
    if (slots_.size() < slotCount_ || !slots_.front().decided) {
        return false;
    }
    if (!slots_.front().delivered) {
        std::size_t delivered = 0;
        TimePoint now = clock_.now();
        handOn(slots_.front(), &delivered, &now);
    }
    freeFront();
    return true;
}

bool Prober::nextToSend(std::uint64_t* seq) {
    if (stopping_) {
        return false;
    }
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
    if (started() == counters_.total || (!mayStartHost() && !makeRoom()) ||
        !module_.next(slotIndex(started()), &address)) {
        return false;
    }
    *seq = started();
    Slot& slot = slots_.emplace_back();
    slot.seq = *seq;
    slot.record.address = address;
    slot.record.transactionId = freshTransactionId(address);
    seqOf_.emplace(address, *seq);
    if (module_.traits().answersFromElsewhere) {
        seqWithId_[slot.record.transactionId] = *seq;
    }
    return true;
}

void Prober::markSent(Slot& slot, std::uint64_t seq, TimePoint at) {
    ++counters_.sent;
    if (slot.record.requests++ == 0) {
        slot.firstSent = at;
        for (auto& queue : timers_) {
            queue.push_back(seq);
        }
    }
    slot.lastSent = at;
}

void Prober::sendDue(TimePoint now) {
    std::array<std::uint64_t, kSendsPerWake> seqs{};
    std::array<OutgoingDatagram, kSendsPerWake> batch{};
    std::size_t count = 0;
    while (count < kSendsPerWake && pacer_->mayNowSend(now) && nextToSend(&seqs[count])) {
        const ProbeRecord& host = slotOf(seqs[count])->record;
        const std::span<std::uint8_t> room(requestArea_.get() + count * kLargestRequest,
                                           kLargestRequest);
        const std::size_t size = module_.request(slotIndex(seqs[count]), host.transactionId, room);
        batch[count] = {host.address, options_.port, room.first(size)};
        pacer_->sent();
        ++count;
    }
    const std::size_t taken =
        sendBatch(std::span(seqs).first(count), std::span(batch).first(count));
    if (taken == count) {
        return;
    }
    // No room, or errors keep coming: the rest wait, in their order, for a moment.
    requeue(std::span(seqs).subspan(taken, count - taken));
    pacer_->noRoom(clock_.now());
}

std::size_t Prober::sendBatch(std::span<const std::uint64_t> seqs,
                              std::span<const OutgoingDatagram> batch) {
    std::size_t at = 0;
    // The datagram that failed last, its failed sends, and whether one of them found
    // nothing queued.
    std::size_t failing = batch.size();
    int tries = 0;
    bool failedAlone = false;
    while (at < batch.size()) {
        const SendResult sent = socket_.send(batch.subspan(at));
        const TimePoint sentAt = clock_.now();  // the deadline runs from when the request went
        for (std::size_t i = at; i < at + sent.sent; ++i) {
            markSent(*slotOf(seqs[i]), seqs[i], sentAt);
        }
        at += sent.sent;
        if (at == batch.size()) {
            break;
        }
        if (at != failing) {
            failing = at;
            tries = 0;
            failedAlone = false;
        }
        Slot& failed = *slotOf(seqs[at]);
        if (sent.error == EAGAIN || sent.error == ENOBUFS) {
            break;
        }
        // Linux keeps one pending error per socket, set by an ICMP error of any kind about
        // any earlier datagram, to whatever address it went, and reports it to the next
        // send, whatever that sends; the error queue holds it with the address it quotes.
        // So the errno is this send's own only when the queue held nothing: else the
        // errors are taken, each counting for the target it quotes alone, and the send is
        // tried again. Even then it is tried once more: the kernel queues an error before
        // it sets the pending one, so a read of the queue in between leaves that one
        // pending with nothing queued, and the failed send has cleared it. A fault of the
        // send's own (no route, a firewall's refusal) fails it again.
        const bool queued = takeErrors(sentAt) > 0;
        if (queued || !failedAlone) {
            failedAlone = failedAlone || !queued;
            if (++tries == kSendTries) {
                break;
            }
            if (failed.decided) {
                ++at;
            }
            continue;
        }
        ++counters_.sent;
        ++failed.record.requests;
        failed.lastSent = sentAt;
        failed.record.sendError = sent.error;
        decide(failed, Outcome::Unreachable, errnoText("send", sent.error));
        ++at;
    }
    return at;
}

void Prober::requeue(std::span<const std::uint64_t> seqs) {
    for (std::size_t i = seqs.size(); i > 0; --i) {
        Slot& slot = *slotOf(seqs[i - 1]);
        if (!slot.decided) {
            slot.resendQueued = true;
            resends_.push_front(seqs[i - 1]);
        }
    }
}

void Prober::takeReply(const IncomingDatagram& datagram, TimePoint now) {
    ++counters_.received;
    if (datagram.size < 2 || datagram.port != options_.port) {
        ++counters_.foreign;
        return;
    }
    const auto id = static_cast<std::uint16_t>((datagram.buffer[0] << 8) | datagram.buffer[1]);
    Slot* slot = slotAt(datagram.address);
    if (slot == nullptr) {
        const auto earlier = finished_.find(datagram.address);
        if (earlier == finished_.end() || earlier->second.transactionId != id) {
            if (!takeFromElsewhere(datagram, id, now)) {
                ++counters_.foreign;
            }
        } else if (earlier->second.answered) {
            ++counters_.duplicates;
        } else {
            ++counters_.late;
            if (!std::exchange(earlier->second.lateSeen, true)) {
                takeLate(earlier->second.firstSent, arrival(datagram.arrivedAt, now));
            }
        }
        return;
    }
    if (id != slot->record.transactionId || slot->record.requests == 0) {
        if (!takeFromElsewhere(datagram, id, now)) {
            ++counters_.foreign;
        }
        return;
    }
    const TimePoint arrived = arrival(datagram.arrivedAt, now);
    if (!slot->decided && arrived > deadlineOf(*slot)) {
        expireHost(*slot);
    }
    if (slot->decided) {
        if (slot->record.outcome == Outcome::NoReply) {
            ++counters_.late;
            if (!slot->record.lateReplyMs) {
                slot->record.lateReplyMs = takeLate(slot->firstSent, arrived);
            }
        } else {
            ++counters_.duplicates;
        }
        return;
    }
    if (!settle(*slot, datagram, arrived, true)) {
        ++counters_.foreign;
    }
}

// A host with several addresses may answer the request sent to one of them from another
// (the one its routing prefers), and every answer to a broadcast comes from elsewhere.
// Such a datagram comes from no host under way with its transaction id; it is the answer
// of the host under way that was sent this id, when the module takes it as one.
bool Prober::takeFromElsewhere(const IncomingDatagram& datagram, std::uint16_t id, TimePoint now) {
    if (!module_.traits().answersFromElsewhere) {
        return false;
    }
    const auto found = seqWithId_.find(id);
    Slot* asked = found == seqWithId_.end() ? nullptr : slotOf(found->second);
    if (asked == nullptr || asked->decided || asked->record.requests == 0 ||
        asked->record.address == datagram.address) {
        return false;
    }
    const TimePoint arrived = arrival(datagram.arrivedAt, now);
    if (arrived > deadlineOf(*asked)) {
        return false;
    }
    return settle(*asked, datagram, arrived, false);
}

bool Prober::settle(Slot& slot, const IncomingDatagram& datagram, TimePoint arrived,
                    bool fromAsked) {
    Taken taken = module_.take(slotIndex(slot.seq),
                               {datagram.buffer.first(datagram.size), datagram.address, fromAsked});
    switch (taken.kind) {
        case Taken::Foreign:
            return false;
        case Taken::Collected:
            return true;
        case Taken::Answered:
        case Taken::Malformed:
            break;
    }
    slot.record.replyMs = millisecondsBetween(slot.lastSent, arrived);
    slot.record.rttMs = millisecondsBetween(slot.firstSent, arrived);
    sampleRoundTrip(slot.firstSent, arrived);
    answeredInTime_ = true;
    if (!fromAsked) {
        slot.record.answeredFrom = datagram.address;
    }
    decide(slot, taken.kind == Taken::Answered ? Outcome::Answered : Outcome::Malformed,
           std::move(taken.detail));
    return true;
}

bool Prober::readReplies(TimePoint now, TimePoint* upTo) {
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

std::size_t Prober::takeErrors(TimePoint now) {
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

void Prober::takeError(const IcmpReport& report, TimePoint now) {
    if (report.port != options_.port || module_.traits().collects) {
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
    if (slot != nullptr && !slot->decided && slot->record.requests > 0 &&
        arrived > deadlineOf(*slot)) {
        expireHost(*slot);
    }
    if (slot == nullptr || slot->decided || slot->record.requests == 0) {
        if ((slot != nullptr && slot->decided) || finished_.contains(report.address)) {
            ++counters_.lateErrors;
        }
        return;
    }
    slot->record.replyMs = millisecondsBetween(slot->lastSent, arrived);
    slot->record.rttMs = millisecondsBetween(slot->firstSent, arrived);
    auto [outcome, detail] = icmpOutcome(report);
    // Port unreachable comes from the host itself: a round trip to it as an answer is.
    if (outcome == Outcome::Refused) {
        sampleRoundTrip(slot->firstSent, arrived);
        answeredInTime_ = true;
    }
    decide(*slot, outcome, std::move(detail));
}

Prober::TimePoint Prober::takeArrivals() {
    TimePoint upTo = clock_.now();
    takeErrors(upTo);
    readReplies(upTo, &upTo);
    return upTo;
}

void Prober::handOn(Slot& slot, std::size_t* delivered, TimePoint* now) {
    module_.deliver(slotIndex(slot.seq), slot.record);
    slot.delivered = true;
    if (++*delivered % kDeliveriesBetweenReads == 0) {
        *now = takeArrivals();
    }
}

void Prober::deliver(TimePoint now) {
    std::size_t delivered = 0;
    // In completion order each host goes as soon as its outcome is fixed; one without reply
    // waits out its grace first, in the order the graces end.
    while (!completed_.empty()) {
        Slot& slot = *slotOf(completed_.front());
        completed_.pop_front();
        if (slot.heldUntil > now) {
            held_.push_back(slot.seq);
        } else {
            handOn(slot, &delivered, &now);
        }
    }
    while (!held_.empty()) {
        Slot* slot = slotOf(held_.front());
        if (slot != nullptr && !slot->delivered && slot->heldUntil > now) {
            break;
        }
        held_.pop_front();
        if (slot != nullptr && !slot->delivered) {
            handOn(*slot, &delivered, &now);
        }
    }
    // A slot is free again once every host before it is done: the module's room for a
    // host is numbered by the slot.
    while (!slots_.empty() && slots_.front().decided &&
           (slots_.front().delivered || slots_.front().heldUntil <= now)) {
        if (!slots_.front().delivered) {
            handOn(slots_.front(), &delivered, &now);
        }
        freeFront();
    }
}

void Prober::freeFront() {
    const Slot& slot = slots_.front();
    const ProbeRecord& record = slot.record;
    seqOf_.erase(record.address);
    if (module_.traits().answersFromElsewhere) {
        seqWithId_.erase(record.transactionId);
    }
    finished_[record.address] = {record.transactionId, record.outcome != Outcome::NoReply,
                                 slot.firstSent, record.lateReplyMs.has_value()};
    finishedOrder_.push_back(record.address);
    if (finishedOrder_.size() > options_.window) {
        finished_.erase(finishedOrder_.front());
        finishedOrder_.pop_front();
    }
    slots_.pop_front();
    ++firstSeq_;
}

void Prober::stop() {
    stopping_ = true;
    // A host whose first request found no room in the socket has nothing to wait for.
    for (Slot& slot : slots_) {
        if (!slot.decided && slot.record.requests == 0) {
            decide(slot, Outcome::NoReply, QStringLiteral("scan stopped before its request went"));
        }
        // No grace for late answers: the user asked to end.
        slot.heldUntil = {};
    }
}

void Prober::giveUp() {
    const QString limitReached = QStringLiteral("scan time limit reached");
    for (Slot& slot : slots_) {
        if (!slot.decided) {
            decide(slot, Outcome::NoReply, limitReached);
        }
        slot.heldUntil = {};
    }
    deliver(clock_.now());
    std::uint32_t address = 0;
    // After a stop the hosts never asked are left out, not told as given up.
    while (!stopping_ && started() < counters_.total &&
           module_.next(slotIndex(started()), &address)) {
        ProbeRecord record;
        record.address = address;
        record.detail = limitReached;
        ++counters_.done;
        module_.deliver(slotIndex(started()), record);
        ++firstSeq_;
    }
}

double Prober::secondsLeft(TimePoint now) const {
    if (started() < counters_.total) {
        return -1;
    }
    const auto timeout = std::chrono::duration_cast<TimePoint::duration>(schedule().deadline()) +
                         (options_.listensLate ? grace() : TimePoint::duration::zero());
    TimePoint end = now;
    for (const Slot& slot : slots_) {
        if (!slot.decided) {
            end =
                std::max(end, slot.record.requests > 0 ? slot.firstSent + timeout : now + timeout);
        } else {
            end = std::max(end, slot.heldUntil);
        }
    }
    return std::chrono::duration<double>(end - now).count();
}

Prober::TimePoint Prober::timeLimit(TimePoint started) const {
    // Every host is done by its deadline, once its first request has gone: the sends take
    // total * requests / rate at most, and the window lets one batch through per deadline.
    const double perHost = adaptive_ ? std::chrono::duration<double>(AdaptiveDeadline::kCap).count()
                                     : options_.timeoutMs / 1000.0;
    const double batches =
        static_cast<double>(counters_.total) / static_cast<double>(options_.window) + 1;
    const double sending = options_.rate > 0 ? static_cast<double>(counters_.total) *
                                                   schedule().requests() / options_.rate
                                             : 0;
    return started + std::chrono::duration_cast<TimePoint::duration>(
                         std::chrono::duration<double>(sending + batches * perHost + 5));
}

Prober::Wake Prober::wakeAt(TimePoint latest) {
    TimePoint at = nextTimerAt(latest);
    // deliver() stops at an undecided host or at one waiting out its grace.
    if (!slots_.empty() && slots_.front().decided) {
        at = std::min(at, slots_.front().heldUntil);
    }
    if (!held_.empty()) {
        if (const Slot* slot = slotOf(held_.front()); slot != nullptr) {
            at = std::min(at, slot->heldUntil);
        }
    }
    if ((resends_.empty() || stopping_) && !mayStartHost()) {
        return {at, WakeFor::Datagrams};
    }
    // While requests are still to go at a limited rate, the scan wakes when a batch of them
    // is due and sends it at once; answers wait in the socket until then (their arrival
    // time is the kernel's, so the wait changes no outcome).
    const auto requests = static_cast<std::size_t>(
        (stopping_ ? 0 : resends_.size()) +
        (mayStartHost()
             ? std::min<std::uint64_t>(slotCount_ - slots_.size(), counters_.total - started())
             : 0));
    const TimePoint batch = pacer_->batchDueAt(requests);
    if (batch < at) {
        return {batch, options_.rate > 0 ? WakeFor::Time : WakeFor::Datagrams};
    }
    return {at, WakeFor::Datagrams};
}

ScanCounters Prober::run(const ProgressSink& onProgress) {
    const TimePoint started = clock_.now();
    const TimePoint limit = timeLimit(started);
    pacer_.emplace(options_.rate, started);
    // The socket may serve another conversation after this one, also when a result's
    // output fails (which throws out of here).
    struct Filter {
        DatagramSocket& socket;
        bool attached;
        ~Filter() {
            if (attached) {
                socket.dropUnlessIdOfSource(std::nullopt, {});
            }
        }
    } filter{socket_, addressIds_.has_value()};
    if (addressIds_) {
        socket_.dropUnlessIdOfSource(options_.port, *addressIds_);
    }
    receiveArea_.reset(new std::uint8_t[kBatch * kLargestDatagram]);
    requestArea_.reset(new std::uint8_t[kSendsPerWake * kLargestRequest]);
    TimePoint nextProgress = started + kProgressEvery;
    // firstSeq_ counts the hosts handed on.
    while (firstSeq_ < counters_.total) {
        const TimePoint now = takeArrivals();
        if (now > limit) {
            break;
        }
        // Asked to stop: nothing more is sent, and the scan ends once the hosts already
        // asked have their outcomes, so that what is handed on is every host up to there.
        if (!stopping_ && stopSignal() != 0) {
            stop();
        }
        expire(now);
        // Hosts delivered first make room in the window for the next ones at once.
        deliver(now);
        sendDue(now);
        deliver(now);
        if (firstSeq_ == counters_.total || (stopping_ && slots_.empty())) {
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
        const Wake wake = wakeAt(std::min(limit, nextProgress));
        socket_.wait(wake.at, wake.wakeFor);
    }
    giveUp();
    counters_.elapsedSeconds = std::chrono::duration<double>(clock_.now() - started).count();
    counters_.timeoutMs = std::chrono::duration<double, std::milli>(schedule().deadline()).count();
    if (onProgress) {
        onProgress(counters_);
    }
    return counters_;
}

}  // namespace cli
