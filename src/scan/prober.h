#pragma once

// norvex-cli's one prober: every datagram conversation (the node status scan, the NAME
// QUERY for a host's addresses, the broadcast discovery) runs on it, and a probe module
// says only what is particular to one: the request for a host, whether a datagram with
// the host's transaction id is its answer, and what the answer says. The prober owns the
// rest, once: sends paced by a rate, a deadline per host with resends inside it, the
// window of hosts under way, replies matched by source address, port and transaction id,
// ICMP errors matched by destination, arrival times, and one outcome per host, fixed by
// its deadline at the latest and handed on in target order (or as fixed, when asked).
// Everything waiting in the socket is read before any deadline is judged, and between
// results being handed on; a reply or error counts by when it arrived, however late it is
// read. Memory follows the hosts under way (the window), not the number of targets.

#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <unordered_map>
#include <vector>

#include "nbns/nbns.h"
#include "scan/adaptive_deadline.h"
#include "scan/datagram_socket.h"
#include "scan/retry_schedule.h"
#include "scan/send_pacer.h"

namespace cli {

enum class Outcome { Answered, NoReply, Unreachable, Refused, Malformed };
// "answered", "no_reply", "unreachable", "refused", "malformed".
QString outcomeKey(Outcome outcome);

struct ProbeOptions {
    std::uint16_t port = nbns::kPort;  // the targets' port
    int timeoutMs = 900;               // a host's deadline, from its first request
    int retries = 5;                   // requests after the first, spread inside the deadline
    double rate = 0;                   // requests per second; 0 for no limit
    std::size_t window = 4096;         // hosts under way at once
    // The deadline follows the round trips seen (adaptive_deadline.h); timeoutMs is its floor.
    bool adaptiveTimeout = false;
    // A host without reply is handed on a grace time after its deadline (a quarter of it, as
    // long as it while no host has answered in time; at most 2.5 s), so that an answer
    // coming late is reported with it; the outcome stays.
    bool listensLate = false;
    // Hand each outcome on as soon as it is fixed, rather than in target order (which
    // keeps a host back until every host before it is done).
    bool completionOrder = false;
};

// One host's conversation as the prober saw it.
struct ProbeRecord {
    std::uint32_t address = 0;
    Outcome outcome = Outcome::NoReply;
    QString detail;  // why: the module's decoding fault, the ICMP error, the failed send
    int requests = 0;
    std::uint16_t transactionId = 0;
    double replyMs = 0;  // from the latest request before it to the reply or ICMP error
    double rttMs = 0;    // from the first request to the reply or ICMP error
    // No reply: the first answer that came after the deadline, from the first request.
    std::optional<double> lateReplyMs;
    // The answer's source when it is not `address` (another address of the same host).
    std::uint32_t answeredFrom = 0;
    int sendError = 0;  // errno of the send that failed, when that fixed the outcome
};

struct ScanCounters {
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    std::uint64_t answered = 0;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;    // datagrams read
    std::uint64_t foreign = 0;     // from no target of ours, another port or transaction id
    std::uint64_t duplicates = 0;  // a second reply from a host already answered
    std::uint64_t late = 0;        // a reply after its host had run out of time
    std::uint64_t lateHosts = 0;   // hosts with such a reply
    double latestLateMs = 0;       // the longest of their round trips, from the first request
    std::uint64_t lateErrors = 0;  // an ICMP error after its host's outcome was fixed
    std::uint64_t unresolved = 0;  // this machine's reports of a neighbour without ARP reply
    double elapsedSeconds = 0;
    // At most this long until every host has its outcome, once every host has had its
    // first request; -1 before (the progress line then extrapolates).
    double secondsLeft = -1;
    double timeoutMs = 0;  // the deadline in force at the end (as -t auto had settled it)
};

// What a datagram carrying a host's transaction id turned out to be.
struct Taken {
    enum Kind {
        Foreign,    // not this host's answer after all (another name, say)
        Answered,   // its answer, now in the module's result
        Malformed,  // its answer, which does not decode; detail says why
        Collected,  // one of many answers to a broadcast: the host listens on to its deadline
    };
    Kind kind = Foreign;
    QString detail;
};

// A datagram from the port asked with a host's transaction id, before the host's deadline.
struct ProbeReply {
    std::span<const std::uint8_t> bytes;
    std::uint32_t from = 0;  // its source
    bool fromAsked = true;   // from the address asked; else from elsewhere
};

struct ProbeTraits {
    // A host may answer from another of its addresses: a datagram from an address not
    // under way is then matched by its transaction id alone, unique among the hosts under
    // way, and the module judges whether it is the answer.
    bool answersFromElsewhere = false;
    // A broadcast: the answers come from other addresses and are collected until the
    // deadline, which is the host's outcome; ICMP errors about it change nothing.
    bool collects = false;
};

// One conversation. Each host is held in a slot (a number below the window) from next()
// until deliver(); a slot is free again after that.
class ProbeModule {
public:
    explicit ProbeModule(ProbeTraits traits) : traits_(traits) {}
    virtual ~ProbeModule() = default;
    ProbeModule(const ProbeModule&) = delete;
    ProbeModule& operator=(const ProbeModule&) = delete;

    const ProbeTraits& traits() const { return traits_; }
    // How many hosts there are to ask.
    virtual std::uint64_t total() const = 0;
    // Takes the next host, in order, into `slot`: its address; false when none is left.
    virtual bool next(std::size_t slot, std::uint32_t* address) = 0;
    // The request for the host in `slot` with transaction id `id`, written into `out`;
    // how many bytes.
    virtual std::size_t request(std::size_t slot, std::uint16_t id,
                                std::span<std::uint8_t> out) = 0;
    // What a datagram with the host's transaction id is to the host in `slot`.
    virtual Taken take(std::size_t slot, const ProbeReply& reply) = 0;
    // The host's outcome is fixed; results are handed on in target order, or in the order
    // they were fixed with ProbeOptions::completionOrder.
    virtual void deliver(std::size_t slot, const ProbeRecord& record) = 0;

private:
    ProbeTraits traits_;
};

class Prober {
public:
    using ProgressSink = std::function<void(const ScanCounters&)>;

    // The socket is open; socket and clock outlive the prober.
    Prober(ProbeModule& module, ProbeOptions options, DatagramSocket& socket, ScanClock& clock);
    ~Prober();
    Prober(const Prober&) = delete;
    Prober& operator=(const Prober&) = delete;

    // Asks every host of the module, or after a stop signal (stop_signals.h) only those
    // already asked; onProgress is called about five times a second.
    ScanCounters run(const ProgressSink& onProgress = {});

private:
    using TimePoint = ScanClock::TimePoint;
    struct Slot {
        ProbeRecord record;
        std::uint64_t seq = 0;
        TimePoint firstSent;
        TimePoint lastSent;
        // Without reply: handed on from then on, unless the window needs the room sooner.
        TimePoint heldUntil;
        bool decided = false;
        bool delivered = false;
        bool resendQueued = false;
    };

    std::size_t slotIndex(std::uint64_t seq) const {
        return static_cast<std::size_t>(seq % slotCount_);
    }
    Slot* slotOf(std::uint64_t seq);
    Slot* slotAt(std::uint32_t address);
    std::uint64_t started() const { return firstSeq_ + slots_.size(); }
    bool mayStartHost() const;
    // The window is full: the host at the front, when it is decided and only waits out its
    // grace, is handed on now, so that the grace never holds up the scan. Whether it was.
    bool makeRoom();
    // Derived from the address when answers come only from the address asked, else random
    // and unique among the hosts under way.
    std::uint16_t freshTransactionId(std::uint32_t address);
    void decide(Slot& slot, Outcome outcome, QString detail);
    // The host's deadline passed without reply.
    void expireHost(Slot& slot);
    RetrySchedule schedule() const;
    TimePoint::duration grace() const;
    void sampleRoundTrip(TimePoint firstSent, TimePoint arrived);
    // A host's first answer after its deadline; its round trip in milliseconds.
    double takeLate(TimePoint firstSent, TimePoint arrived);
    TimePoint timerAt(std::size_t timer, const Slot& slot) const;
    TimePoint deadlineOf(const Slot& slot) const { return timerAt(timers_.size() - 1, slot); }
    void expire(TimePoint now);
    TimePoint nextTimerAt(TimePoint latest);
    void sendDue(TimePoint now);
    // Sends requests[0..count) in as few calls as the socket allows; how many were taken
    // (sent, or failed for good).
    std::size_t sendBatch(std::span<const std::uint64_t> seqs,
                          std::span<const OutgoingDatagram> batch);
    void requeue(std::span<const std::uint64_t> seqs);
    // Takes the next host for a request (a resend first), or returns false.
    bool nextToSend(std::uint64_t* seq);
    void markSent(Slot& slot, std::uint64_t seq, TimePoint at);
    // Reads every datagram and ICMP error waiting, so that no deadline is judged while its
    // host's answer waits unread. Returns a time by which everything that had arrived has
    // been taken.
    TimePoint takeArrivals();
    // false when it stopped at its bound with datagrams still waiting; *upTo is then the
    // arrival of the last one read.
    bool readReplies(TimePoint now, TimePoint* upTo);
    void takeReply(const IncomingDatagram& datagram, TimePoint now);
    bool takeFromElsewhere(const IncomingDatagram& datagram, std::uint16_t id, TimePoint now);
    // Hands a matched datagram to the module; false when it was not the host's answer.
    bool settle(Slot& slot, const IncomingDatagram& datagram, TimePoint arrived, bool fromAsked);
    std::size_t takeErrors(TimePoint now);
    void takeError(const IcmpReport& report, TimePoint now);
    // Hands on the decided hosts: in target order, or as fixed with completionOrder; a
    // host without reply once its grace is over.
    void deliver(TimePoint now);
    void handOn(Slot& slot, std::size_t* delivered, TimePoint* now);
    // The first slot is done with: its room goes to the next host.
    void freeFront();
    // A stop signal came: nothing more is sent.
    void stop();
    // Past the scan's time limit (which a working scan never reaches).
    void giveUp();
    // The longest wait still ahead once every target has its slot; -1 before that.
    double secondsLeft(TimePoint now) const;
    TimePoint timeLimit(TimePoint started) const;
    struct Wake {
        TimePoint at;
        WakeFor wakeFor;
    };
    Wake wakeAt(TimePoint latest);

    ProbeModule& module_;
    ProbeOptions options_;
    std::optional<AdaptiveDeadline> adaptive_;
    bool answeredInTime_ = false;  // some host answered (or refused) before its deadline
    DatagramSocket& socket_;
    ScanClock& clock_;
    std::mt19937 random_{std::random_device{}()};
    std::optional<AddressIds> addressIds_;
    ScanCounters counters_;
    std::size_t slotCount_ = 1;

    std::deque<Slot> slots_;  // seq firstSeq_ first
    std::uint64_t firstSeq_ = 0;
    std::unordered_map<std::uint32_t, std::uint64_t> seqOf_;
    // The hosts under way by transaction id, when answers may come from elsewhere.
    std::unordered_map<std::uint16_t, std::uint64_t> seqWithId_;
    // Hosts already delivered, the latest `window` of them, to tell a late or repeated
    // answer from a foreign datagram.
    struct Finished {
        std::uint16_t transactionId;
        bool answered;
        TimePoint firstSent;
        bool lateSeen = false;
    };
    std::unordered_map<std::uint32_t, Finished> finished_;
    std::deque<std::uint32_t> finishedOrder_;
    // timers_[k - 1]: hosts whose request k is due next (k = 1..retries), in time order;
    // timers_[retries]: hosts by deadline. Every host follows the same schedule from its
    // first request (with an adaptive deadline, the one in force at the time), so each queue
    // is in time order by itself.
    std::vector<std::deque<std::uint64_t>> timers_ =
        std::vector<std::deque<std::uint64_t>>(static_cast<std::size_t>(options_.retries) + 1);
    std::deque<std::uint64_t> resends_;    // due, not yet sent
    std::deque<std::uint64_t> completed_;  // decided, not yet handed on (completionOrder)
    std::deque<std::uint64_t> held_;       // decided without reply, in their grace (the same)
    std::optional<SendPacer> pacer_;
    bool stopping_ = false;  // no more requests, not even resends
    // The receive batch's buffers, left uninitialised: only the pages that datagrams reach
    // are ever touched.
    std::unique_ptr<std::uint8_t[]> receiveArea_;
    std::unique_ptr<std::uint8_t[]> requestArea_;
};

}  // namespace cli
