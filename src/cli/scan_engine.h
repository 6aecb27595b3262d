#pragma once

// Node status requests to many hosts from one UDP socket: sends paced by a rate, a timeout
// and retries per host, replies matched by source address, port and transaction id, ICMP
// errors matched by destination, and one outcome per host, delivered in target order.

#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <unordered_map>

#include "cli/target_list.h"
#include "query/nbns.h"
#include "query/node_status_decoder.h"

namespace cli {

enum class Outcome { Answered, NoReply, Unreachable, Refused, Malformed };
// "answered", "no_reply", "unreachable", "refused", "malformed".
QString outcomeKey(Outcome outcome);

struct ScanOptions {
    std::uint16_t port = nbns::kPort;  // the targets' port
    int timeoutMs = 1000;              // per request
    int retries = 1;                   // requests after the first
    double rate = 0;                   // requests per second; 0 for no limit
    std::optional<std::uint16_t> sourcePort{};
    std::size_t window = 4096;  // hosts under way at once
};

struct HostResult {
    std::uint32_t address = 0;
    Outcome outcome = Outcome::NoReply;
    QString detail;  // why: the decoding fault, the ICMP error, the failed send
    int requests = 0;
    std::uint16_t transactionId = 0;
    double replyMs = 0;                 // from the last request to its reply or ICMP error
    basNetBios::NodeStatusReply reply;  // answered and malformed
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
    double elapsedSeconds = 0;
    // At most this long until every host has its outcome, once every host has had its
    // first request; -1 before (the progress line then extrapolates).
    double secondsLeft = -1;
};

class ScanEngine {
public:
    using ResultSink = std::function<void(const HostResult&)>;
    using ProgressSink = std::function<void(const ScanCounters&)>;

    ScanEngine(const TargetList& targets, ScanOptions options);
    ~ScanEngine();
    ScanEngine(const ScanEngine&) = delete;
    ScanEngine& operator=(const ScanEngine&) = delete;

    // Creates the socket; "" or why it could not be made ready.
    QString open();
    // Runs the whole scan; onProgress is called about five times a second.
    ScanCounters run(const ResultSink& onResult, const ProgressSink& onProgress = {});

private:
    using Clock = std::chrono::steady_clock;

    struct Slot {
        HostResult result;
        Clock::time_point lastSent;
        bool decided = false;
    };
    struct Expiry {
        Clock::time_point at;
        std::uint64_t seq;
        int request;
    };

    Slot* slotOf(std::uint64_t seq);
    bool nextAddress(std::uint32_t* address);
    void decide(Slot& slot, Outcome outcome, QString detail);
    void expire(Clock::time_point now);
    void sendDue(Clock::time_point now);
    bool sendRequest(std::uint64_t seq, Clock::time_point now);
    void readReplies();
    void readErrors();
    void deliver(const ResultSink& onResult);
    double secondsLeft(Clock::time_point now);

    const TargetList& targets_;
    ScanOptions options_;
    int fd_ = -1;
    std::mt19937 random_;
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
    std::deque<std::uint64_t> retries_;
    std::deque<Expiry> expiries_;  // in time order: every request waits equally long
    Clock::time_point nextSendAt_;
};

}  // namespace cli
