#pragma once

// The node status scan: a probe module on the prober (prober.h) that asks each target of
// a target list for its name table, and the engine that runs it on one UDP socket.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "nbns/nbns.h"
#include "nbns/node_status_decoder.h"
#include "scan/datagram_socket.h"
#include "scan/prober.h"
#include "scan/target_list.h"
#include "scan/target_walk.h"

namespace cli {

struct ScanOptions {
    std::uint16_t port = nbns::kPort;  // the targets' port
    int timeoutMs = 900;               // a host's deadline, from its first request
    int retries = 5;                   // requests after the first, spread inside the deadline
    double rate = 0;                   // requests per second; 0 for no limit
    // -t auto: the deadline follows the round trips seen; timeoutMs is its floor.
    bool adaptiveTimeout = false;
    // A host without reply waits a grace time after its deadline for a late answer to
    // report (ProbeOptions::listensLate).
    bool listensLate = true;
    std::optional<std::uint16_t> sourcePort{};
    std::size_t window = 4096;  // hosts under way at once
    // Take a well-formed answer from an address not asked as the answer of the one host
    // under way with its transaction id (a multihomed host answering from the address its
    // routing prefers). Off by default: a host answering with a wrong id would otherwise,
    // one time in 65536 per host under way, be taken as another host's answer.
    bool acceptOtherAddress = false;
    // Which targets are asked, in which order; in random order the results come as the
    // hosts are done.
    TargetSelection selection{};
};

// The prober's part of the options: what every conversation of a scan shares.
ProbeOptions probeOptions(const ScanOptions& options);

// What a host answered to a NAME QUERY for its computer name <00> (--addresses).
struct RegisteredAddresses {
    std::vector<std::uint32_t> addresses;  // in the host's order; empty when problem says why
    QString problem;  // "no reply", "name not found", a decoding fault, "not asked: ..."
};

struct HostResult {
    std::uint32_t address = 0;
    Outcome outcome = Outcome::NoReply;
    QString detail;  // why: the decoding fault, the ICMP error, the failed send
    int requests = 0;
    std::uint16_t transactionId = 0;
    double replyMs = 0;  // from the latest request before it to the reply or ICMP error
    double rttMs = 0;    // from the first request to the reply or ICMP error
    // No reply: an answer came after the deadline, this long after the first request.
    std::optional<double> lateReplyMs;
    nbns::NodeStatusReply reply;  // answered and malformed
    // The reply's source when it is not `address`: another address of the same host, which
    // answered the request sent to this one.
    std::uint32_t answeredFrom = 0;
    std::optional<RegisteredAddresses> registered;  // asked only with --addresses
};

class ScanEngine {
public:
    using ResultSink = std::function<void(const HostResult&)>;
    using ProgressSink = Prober::ProgressSink;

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
    const TargetList& targets_;
    ScanOptions options_;
    std::unique_ptr<DatagramSocket> ownSocket_;
    std::unique_ptr<ScanClock> ownClock_;
    DatagramSocket& socket_;
    ScanClock& clock_;
};

}  // namespace cli
