#pragma once

// Node status requests to many hosts from one UDP socket: sends paced by a rate, a deadline
// per host with resends inside it, replies matched by source address, port and transaction
// id, ICMP errors matched by destination, and one outcome per host, fixed by its deadline
// at the latest and delivered in target order. Everything waiting in the socket is read
// before any deadline is judged, and between results being written; a reply or error
// counts by when it arrived, however late it is read. Memory follows the hosts under way
// (the window), not the number of targets: addresses are taken from the ranges as they go.

#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include "nbns/nbns.h"
#include "nbns/node_status_decoder.h"
#include "scan/datagram_socket.h"
#include "scan/retry_schedule.h"
#include "scan/send_pacer.h"
#include "scan/target_list.h"

namespace cli {

enum class Outcome { Answered, NoReply, Unreachable, Refused, Malformed };
// "answered", "no_reply", "unreachable", "refused", "malformed".
QString outcomeKey(Outcome outcome);

struct ScanOptions {
    std::uint16_t port = nbns::kPort;  // the targets' port
    int timeoutMs = 900;               // a host's deadline, from its first request
    int retries = 5;                   // requests after the first, spread inside the deadline
    double rate = 0;                   // requests per second; 0 for no limit
    std::optional<std::uint16_t> sourcePort{};
    std::size_t window = 4096;  // hosts under way at once
    // Take a well-formed answer from an address not asked as the answer of the one host
    // under way with its transaction id (a multihomed host answering from the address its
    // routing prefers). Off by default: a host answering with a wrong id would otherwise,
    // one time in 65536 per host under way, be taken as another host's answer.
    bool acceptOtherAddress = false;
};

// What a host answered to a NAME QUERY for its computer name <00> (--addresses).
struct RegisteredAddresses {
    std::vector<std::uint32_t> addresses;  // in the host's order; empty when problem says why
    QString problem;                       // "no reply", "name not found", a decoding fault
};

struct HostResult {
    std::uint32_t address = 0;
    Outcome outcome = Outcome::NoReply;
    QString detail;  // why: the decoding fault, the ICMP error, the failed send
    int requests = 0;
    std::uint16_t transactionId = 0;
    double replyMs = 0;           // from the latest request before it to the reply or ICMP error
    nbns::NodeStatusReply reply;  // answered and malformed
    // The reply's source when it is not `address`: another address of the same host, which
    // answered the request sent to this one.
    std::uint32_t answeredFrom = 0;
    std::optional<RegisteredAddresses> registered;  // asked only with --addresses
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
    std::uint64_t lateErrors = 0;  // an ICMP error after its host's outcome was fixed
    std::uint64_t unresolved = 0;  // this machine's reports of a neighbour without ARP reply
    double elapsedSeconds = 0;
    // At most this long until every host has its outcome, once every host has had its
    // first request; -1 before (the progress line then extrapolates).
    double secondsLeft = -1;
};

class ScanEngine {
public:
    using ResultSink = std::function<void(const HostResult&)>;
    using ProgressSink = std::function<void(const ScanCounters&)>;

    // On the system's UDP socket and clock.
    ScanEngine(const TargetList& targets, ScanOptions options);
    // On the given ones, which outlive the engine.
    ScanEngine(const TargetList& targets, ScanOptions options, DatagramSocket& socket,
               ScanClock& clock);
    ~ScanEngine();
    ScanEngine(const ScanEngine&) = delete;
    ScanEngine& operator=(const ScanEngine&) = delete;

    // Makes the socket ready; "" or why it could not be.
    QString open();
    // Runs the whole scan; onProgress is called about five times a second.
    ScanCounters run(const ResultSink& onResult, const ProgressSink& onProgress = {});

private:
    using TimePoint = ScanClock::TimePoint;
    struct Slot {
        HostResult result;
        TimePoint firstSent;
        TimePoint lastSent;
        bool decided = false;
        bool resendQueued = false;
    };

    ScanEngine(const TargetList& targets, ScanOptions options,
               std::unique_ptr<DatagramSocket> socket, std::unique_ptr<ScanClock> clock);

    Slot* slotOf(std::uint64_t seq);
    Slot* slotAt(std::uint32_t address);
    bool nextAddress(std::uint32_t* address);
    void decide(Slot& slot, Outcome outcome, QString detail);
    TimePoint timerAt(std::size_t timer, const Slot& slot) const;
    void expire(TimePoint now);
    TimePoint nextTimerAt(TimePoint latest);
    void sendDue(TimePoint now);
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
    bool takeFromOtherAddress(const IncomingDatagram& datagram, std::uint16_t id, TimePoint now);
    std::size_t takeErrors(TimePoint now);
    void takeError(const IcmpReport& report, TimePoint now);
    void deliver(const ResultSink& onResult);
    // The longest wait still ahead once every target has its slot; -1 before that.
    double secondsLeft(TimePoint now) const;

    const TargetList& targets_;
    ScanOptions options_;
    RetrySchedule schedule_{std::chrono::milliseconds(options_.timeoutMs), options_.retries};
    std::unique_ptr<DatagramSocket> ownSocket_;
    std::unique_ptr<ScanClock> ownClock_;
    DatagramSocket& socket_;
    ScanClock& clock_;
    std::mt19937 random_{std::random_device{}()};
    ScanCounters counters_;

    std::size_t rangeIndex_ = 0;
    std::uint64_t rangeOffset_ = 0;
    std::deque<Slot> slots_;  // seq firstSeq_ first
    std::uint64_t firstSeq_ = 0;
    std::unordered_map<std::uint32_t, std::uint64_t> seqOf_;
    // Hosts already delivered, the latest `window` of them, to tell a late or repeated
    // answer from a foreign datagram.
    struct Finished {
        std::uint16_t transactionId;
        bool answered;
    };
    std::unordered_map<std::uint32_t, Finished> finished_;
    std::deque<std::uint32_t> finishedOrder_;
    // timers_[k - 1]: hosts whose request k is due next (k = 1..retries), in time order;
    // timers_[retries]: hosts by deadline. Every host follows the same schedule from its
    // first request, so each queue is in time order by itself.
    std::vector<std::deque<std::uint64_t>> timers_ =
        std::vector<std::deque<std::uint64_t>>(static_cast<std::size_t>(options_.retries) + 1);
    std::deque<std::uint64_t> resends_;  // due, not yet sent
    std::optional<SendPacer> pacer_;
    // The receive batch's buffers, left uninitialised: only the pages that datagrams reach
    // are ever touched.
    std::unique_ptr<std::uint8_t[]> receiveArea_;
};

}  // namespace cli
