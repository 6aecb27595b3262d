#include "scan/name_query_probes.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "nbns/name_query.h"
#include "nbns/requests.h"
#include "scan/target_list.h"

namespace cli {

namespace {

std::size_t put(const nbns::RequestBytes& request, std::span<std::uint8_t> out) {
    std::copy(request.begin(), request.end(), out.begin());
    return request.size();
}

// A unicast NAME QUERY to each host for the name it holds; its answer decoded into the
// addresses it registered. The protocol is met here only.
class RegisteredAddressesProbe final : public ProbeModule {
public:
    explicit RegisteredAddressesProbe(const std::vector<NameQueryTarget>& targets)
        : ProbeModule({.answersFromElsewhere = true}),
          targets_(targets),
          results_(targets.size(), {{}, QStringLiteral("not asked: the scan was stopped")}) {}

    std::vector<RegisteredAddresses> results() && { return std::move(results_); }

    std::uint64_t total() const override { return targets_.size(); }

    bool next(std::size_t slot, std::uint32_t* address) override {
        if (next_ == targets_.size()) {
            return false;
        }
        if (slot >= targetOf_.size()) {
            targetOf_.resize(slot + 1);
        }
        targetOf_[slot] = next_;
        results_[next_].problem = QStringLiteral("no reply");
        *address = targets_[next_++].address;
        return true;
    }

    std::size_t request(std::size_t slot, std::uint16_t id, std::span<std::uint8_t> out) override {
        const NameQueryTarget& target = targets_[targetOf_[slot]];
        return put(nbns::NameQueryRequest(id, target.nameBytes, target.suffix), out);
    }

    // A reply for another name, or one that does not decode, is no answer: the host may
    // still send the right one.
    Taken take(std::size_t slot, const ProbeReply& datagram) override {
        const NameQueryTarget& target = targets_[targetOf_[slot]];
        const nbns::NameQueryReply reply = nbns::DecodeNameQueryResponse(datagram.bytes);
        if (!reply.ok() || !reply.nameBytes || *reply.nameBytes != target.nameBytes ||
            reply.suffix != target.suffix) {
            return {};
        }
        RegisteredAddresses& result = results_[targetOf_[slot]];
        if (reply.negative()) {
            result = {{}, nbns::NameQueryRcodeText(reply.header->rcode)};
        } else {
            result.problem.clear();
            for (const nbns::NameQueryAddress& entry : reply.addresses) {
                result.addresses.push_back(entry.address);
            }
        }
        return {Taken::Answered, {}};
    }

    // Without an answer a host asked stays "no reply", whatever the prober saw; one that a
    // stop signal kept from being asked says so.
    void deliver(std::size_t, const ProbeRecord&) override {}

private:
    const std::vector<NameQueryTarget>& targets_;
    std::vector<RegisteredAddresses> results_;
    std::vector<std::size_t> targetOf_;  // by slot
    std::size_t next_ = 0;
};

// The wildcard NAME QUERY to one broadcast address; every positive answer's sender found.
class DiscoveryProbe final : public ProbeModule {
public:
    explicit DiscoveryProbe(std::uint32_t broadcast)
        : ProbeModule({.answersFromElsewhere = true, .collects = true}), broadcast_(broadcast) {}

    std::uint64_t total() const override { return 1; }

    bool next(std::size_t, std::uint32_t* address) override {
        *address = broadcast_;
        return !std::exchange(taken_, true);
    }

    std::size_t request(std::size_t, std::uint16_t id, std::span<std::uint8_t> out) override {
        return put(nbns::WildcardNameQueryRequest(id), out);
    }

    // A node may answer more than once (nmbd does, from each socket that heard the
    // query): each sender counts once.
    Taken take(std::size_t, const ProbeReply& datagram) override {
        if (!nbns::DecodeNameQueryResponse(datagram.bytes).positive()) {
            return {};
        }
        nodes_.insert(datagram.from);
        return {Taken::Collected, {}};
    }

    void deliver(std::size_t, const ProbeRecord& record) override {
        if (record.sendError != 0) {
            found_.error = QStringLiteral("send to %1: %2")
                               .arg(addressText(broadcast_),
                                    QString::fromLocal8Bit(std::strerror(record.sendError)));
        }
    }

    Discovery found() && {
        found_.nodes.assign(nodes_.begin(), nodes_.end());
        return std::move(found_);
    }

private:
    std::uint32_t broadcast_;
    bool taken_ = false;
    std::set<std::uint32_t> nodes_;
    Discovery found_;
};

// A NAME QUERY for one name to one address: a name server's answer, or each answer of
// the nodes that hold it when the address is a broadcast.
class NameLookupProbe final : public ProbeModule {
public:
    NameLookupProbe(std::uint32_t to, bool broadcast, const std::array<std::uint8_t, 15>& nameBytes,
                    std::uint8_t suffix)
        : ProbeModule({.answersFromElsewhere = broadcast, .collects = broadcast}),
          to_(to),
          broadcast_(broadcast),
          nameBytes_(nameBytes),
          suffix_(suffix) {}

    std::uint64_t total() const override { return 1; }

    bool next(std::size_t, std::uint32_t* address) override {
        *address = to_;
        return !std::exchange(taken_, true);
    }

    std::size_t request(std::size_t, std::uint16_t id, std::span<std::uint8_t> out) override {
        return put(nbns::NameServerQueryRequest(id, nameBytes_, suffix_, broadcast_), out);
    }

    // An answer for another name, or one that does not decode, is none: the right one may
    // still come.
    Taken take(std::size_t, const ProbeReply& datagram) override {
        const nbns::NameQueryReply reply = nbns::DecodeNameQueryResponse(datagram.bytes);
        if (!reply.ok() || !reply.nameBytes || *reply.nameBytes != nameBytes_ ||
            reply.suffix != suffix_) {
            return {};
        }
        if (reply.negative()) {
            if (broadcast_) {
                return {};
            }
            found_.problem = nbns::NameQueryRcodeText(reply.header->rcode);
            return {Taken::Answered, {}};
        }
        if (!senders_.insert(datagram.from).second) {
            return {Taken::Collected, {}};
        }
        found_.holders.push_back({datagram.from, reply.record.ttl, reply.addresses});
        return {broadcast_ ? Taken::Collected : Taken::Answered, {}};
    }

    void deliver(std::size_t, const ProbeRecord& record) override {
        if (record.sendError != 0) {
            found_.error =
                QStringLiteral("send to %1: %2")
                    .arg(addressText(to_), QString::fromLocal8Bit(std::strerror(record.sendError)));
        } else if (record.outcome == Outcome::Refused || record.outcome == Outcome::Unreachable) {
            found_.problem = record.detail;
        }
    }

    NameLookup found() && {
        std::sort(found_.holders.begin(), found_.holders.end(),
                  [](const NameHolder& a, const NameHolder& b) { return a.from < b.from; });
        if (found_.holders.empty() && found_.problem.isEmpty()) {
            found_.problem = QStringLiteral("no reply");
        }
        return std::move(found_);
    }

private:
    std::uint32_t to_;
    bool broadcast_;
    std::array<std::uint8_t, 15> nameBytes_;
    std::uint8_t suffix_;
    bool taken_ = false;
    std::set<std::uint32_t> senders_;
    NameLookup found_;
};

}  // namespace

std::vector<RegisteredAddresses> AskRegisteredAddresses(DatagramSocket& socket, ScanClock& clock,
                                                        const std::vector<NameQueryTarget>& targets,
                                                        const ProbeOptions& options) {
    RegisteredAddressesProbe probe(targets);
    ProbeOptions asking = options;
    asking.listensLate = false;  // a late answer here is reported nowhere
    Prober(probe, asking, socket, clock).run();
    return std::move(probe).results();
}

Discovery DiscoverNodes(DatagramSocket& socket, ScanClock& clock, std::uint32_t broadcast,
                        const ProbeOptions& options) {
    DiscoveryProbe probe(broadcast);
    ProbeOptions once = options;
    once.retries = 0;
    // A broadcast stays on the local link, where the floor of an adaptive deadline is enough;
    // collecting answers until the deadline, it has no late ones.
    once.adaptiveTimeout = false;
    once.listensLate = false;
    Prober(probe, once, socket, clock).run();
    return std::move(probe).found();
}

NameLookup LookUpName(DatagramSocket& socket, ScanClock& clock, std::uint32_t to, bool broadcast,
                      const std::array<std::uint8_t, 15>& nameBytes, std::uint8_t suffix,
                      const ProbeOptions& options) {
    NameLookupProbe probe(to, broadcast, nameBytes, suffix);
    ProbeOptions asking = options;
    if (broadcast) {
        asking.retries = 0;  // a resend would only bring the same answers again
    }
    Prober(probe, asking, socket, clock).run();
    return std::move(probe).found();
}

}  // namespace cli
