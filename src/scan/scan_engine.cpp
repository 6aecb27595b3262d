#include "scan/scan_engine.h"

#include <algorithm>

#include "nbns/requests.h"
#include "scan/posix_datagram_socket.h"

namespace cli {

namespace {

// NODE STATUS to each address the walk of the target list gives; the answer decoded into
// the host's name table. The protocol is met here only.
class NodeStatusProbe final : public ProbeModule {
public:
    NodeStatusProbe(const TargetList& targets, const ScanOptions& options,
                    const ScanEngine::ResultSink& onResult)
        : ProbeModule({.answersFromElsewhere = options.acceptOtherAddress}),
          walk_(targets, options.selection),
          onResult_(onResult) {
        // One place per slot, the slots taken one by one: grown in place, never moved.
        replies_.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max<std::size_t>(options.window, 1), walk_.total())));
    }

    std::uint64_t total() const override { return walk_.total(); }

    bool next(std::size_t slot, std::uint32_t* address) override {
        if (!walk_.next(address)) {
            return false;
        }
        if (slot >= replies_.size()) {
            replies_.resize(slot + 1);
        }
        return true;
    }

    std::size_t request(std::size_t, std::uint16_t id, std::span<std::uint8_t> out) override {
        const nbns::RequestBytes request = nbns::NodeStatusRequest(id);
        std::copy(request.begin(), request.end(), out.begin());
        return request.size();
    }

    Taken take(std::size_t slot, const ProbeReply& datagram) override {
        nbns::NodeStatusReply reply = nbns::DecodeNodeStatus(datagram.bytes);
        // From elsewhere only a well-formed answer is taken: anything else there is no
        // sign that this host sent it.
        if (!reply.ok() && !datagram.fromAsked) {
            return {};
        }
        Taken taken{Taken::Answered, {}};
        if (!reply.ok()) {
            taken = {Taken::Malformed, nbns::FaultText(reply.fault)};
        }
        replies_[slot] = std::make_unique<nbns::NodeStatusReply>(std::move(reply));
        return taken;
    }

    void deliver(std::size_t slot, const ProbeRecord& record) override {
        HostResult result;
        result.address = record.address;
        result.outcome = record.outcome;
        result.detail = record.detail;
        result.requests = record.requests;
        result.transactionId = record.transactionId;
        result.replyMs = record.replyMs;
        result.rttMs = record.rttMs;
        result.lateReplyMs = record.lateReplyMs;
        result.answeredFrom = record.answeredFrom;
        if (slot < replies_.size() && replies_[slot]) {
            result.reply = std::move(*replies_[slot]);
            replies_[slot].reset();
        }
        onResult_(result);
    }

private:
    TargetWalk walk_;
    const ScanEngine::ResultSink& onResult_;
    // By slot, a reply held only from its arrival to its delivery: the slots go round the
    // whole window, and a reply in each would keep some 1 MB where a few are under way.
    std::vector<std::unique_ptr<nbns::NodeStatusReply>> replies_;
};

}  // namespace

ProbeOptions probeOptions(const ScanOptions& options) {
    return {options.port,   options.timeoutMs,       options.retries,    options.rate,
            options.window, options.adaptiveTimeout, options.listensLate};
}

ScanEngine::ScanEngine(const TargetList& targets, ScanOptions options)
    : targets_(targets),
      options_(std::move(options)),
      ownSocket_(std::make_unique<PosixDatagramSocket>()),
      ownClock_(std::make_unique<SteadyClock>()),
      socket_(*ownSocket_),
      clock_(*ownClock_) {}

ScanEngine::ScanEngine(const TargetList& targets, ScanOptions options, DatagramSocket& socket,
                       ScanClock& clock)
    : targets_(targets), options_(std::move(options)), socket_(socket), clock_(clock) {}

ScanEngine::~ScanEngine() = default;

QString ScanEngine::open() {
    return socket_.open(options_.sourcePort);
}

ScanCounters ScanEngine::run(const ResultSink& onResult, const ProgressSink& onProgress) {
    NodeStatusProbe probe(targets_, options_, onResult);
    ProbeOptions probing = probeOptions(options_);
    probing.completionOrder = options_.selection.order == TargetOrder::Random;
    Prober prober(probe, probing, socket_, clock_);
    return prober.run(onProgress);
}

}  // namespace cli
