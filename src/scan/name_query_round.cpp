#include "scan/name_query_round.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <unordered_map>

#include "nbns/name_query.h"
#include "nbns/requests.h"
#include "scan/retry_schedule.h"
#include "scan/target_list.h"

namespace cli {

namespace {

constexpr std::size_t kBatch = 8;
constexpr std::size_t kLargestDatagram = 65536;
// Reads per wake-up, so that a flood of datagrams cannot hold the deadline off.
constexpr std::size_t kReadsPerWake = 256;

// Receive buffers for one batch, and a way to hand each datagram read to a callback.
class Receiver {
public:
    Receiver() : area_(new std::uint8_t[kBatch * kLargestDatagram]) {
        for (std::size_t i = 0; i < kBatch; ++i) {
            batch_[i].buffer = std::span(area_.get() + i * kLargestDatagram, kLargestDatagram);
        }
    }

    template <typename Take>
    void readAll(DatagramSocket& socket, const Take& take) {
        for (std::size_t read = 0; read < kReadsPerWake;) {
            const std::size_t n = socket.receive(batch_);
            for (std::size_t i = 0; i < n; ++i) {
                take(batch_[i]);
            }
            read += n;
            if (n < batch_.size()) {
                return;
            }
        }
    }

private:
    std::unique_ptr<std::uint8_t[]> area_;
    std::array<IncomingDatagram, kBatch> batch_{};
};

void dropErrors(DatagramSocket& socket) {
    std::array<IcmpReport, kBatch> reports{};
    for (std::size_t taken = 0; taken < kReadsPerWake;) {
        const std::size_t n = socket.readErrors(reports);
        taken += n;
        if (n < reports.size()) {
            return;
        }
    }
}

std::uint16_t idOf(const IncomingDatagram& datagram) {
    return static_cast<std::uint16_t>((datagram.buffer[0] << 8) | datagram.buffer[1]);
}

}  // namespace

std::vector<RegisteredAddresses> AskRegisteredAddresses(DatagramSocket& socket, ScanClock& clock,
                                                        const std::vector<NameQueryTarget>& targets,
                                                        const QueryTiming& timing) {
    struct Pending {
        nbns::RequestBytes request{};
        int sent = 0;
        bool done = false;
    };
    std::vector<RegisteredAddresses> results(targets.size(), {{}, QStringLiteral("no reply")});
    std::vector<Pending> pending(targets.size());
    std::unordered_map<std::uint16_t, std::size_t> byId;
    std::mt19937 random{std::random_device{}()};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        std::uint16_t id = 0;
        do {
            id = static_cast<std::uint16_t>(random() & 0xFFFF);
        } while (byId.contains(id) && byId.size() < 0x10000);
        byId[id] = i;
        pending[i].request = nbns::NameQueryRequest(id, targets[i].nameBytes, targets[i].suffix);
    }
    const RetrySchedule schedule(std::chrono::milliseconds(timing.timeoutMs), timing.retries);
    const ScanClock::TimePoint start = clock.now();
    const auto at = [&](int k) {
        return start +
               std::chrono::duration_cast<ScanClock::TimePoint::duration>(schedule.requestAt(k));
    };
    const ScanClock::TimePoint deadline = at(0) + schedule.deadline();
    std::size_t open = targets.size();
    Receiver receiver;
    while (open > 0) {
        const ScanClock::TimePoint now = clock.now();
        if (now >= deadline) {
            break;
        }
        ScanClock::TimePoint wakeAt = deadline;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            Pending& p = pending[i];
            if (p.done || p.sent >= schedule.requests()) {
                continue;
            }
            if (at(p.sent) <= now) {
                const OutgoingDatagram datagram{targets[i].address, timing.port, p.request};
                const SendResult sent = socket.send({&datagram, 1});
                if (sent.sent == 1 || sent.error == EAGAIN || sent.error == ENOBUFS) {
                    p.sent += static_cast<int>(sent.sent);
                } else {
                    // Counted as tried: an ICMP error about another datagram may fail this
                    // send, and the next request is due later anyway.
                    ++p.sent;
                }
            }
            if (p.sent < schedule.requests()) {
                wakeAt = std::min(wakeAt, at(p.sent));
            }
        }
        const Readiness ready = socket.wait(wakeAt);
        if (ready.errors) {
            dropErrors(socket);
        }
        if (!ready.datagrams) {
            continue;
        }
        receiver.readAll(socket, [&](const IncomingDatagram& datagram) {
            if (datagram.size < 2 || datagram.port != timing.port) {
                return;
            }
            const auto found = byId.find(idOf(datagram));
            if (found == byId.end() || pending[found->second].done) {
                return;
            }
            const std::size_t i = found->second;
            const nbns::NameQueryReply reply =
                nbns::DecodeNameQueryResponse(datagram.buffer.first(datagram.size));
            if (!reply.ok() || !reply.nameBytes || *reply.nameBytes != targets[i].nameBytes ||
                reply.suffix != targets[i].suffix) {
                return;
            }
            pending[i].done = true;
            --open;
            if (reply.negative()) {
                results[i] = {{}, nbns::NameQueryRcodeText(reply.header->rcode)};
                return;
            }
            results[i].problem.clear();
            for (const nbns::NameQueryAddress& entry : reply.addresses) {
                results[i].addresses.push_back(entry.address);
            }
        });
    }
    return results;
}

Discovery DiscoverNodes(DatagramSocket& socket, ScanClock& clock, std::uint32_t broadcast,
                        const QueryTiming& timing) {
    std::mt19937 random{std::random_device{}()};
    const auto id = static_cast<std::uint16_t>(random() & 0xFFFF);
    const nbns::RequestBytes request = nbns::WildcardNameQueryRequest(id);
    const OutgoingDatagram datagram{broadcast, timing.port, request};
    Discovery found;
    const SendResult sent = socket.send({&datagram, 1});
    if (sent.sent != 1) {
        found.error =
            QStringLiteral("send to %1: %2")
                .arg(addressText(broadcast), QString::fromLocal8Bit(std::strerror(sent.error)));
        return found;
    }
    const ScanClock::TimePoint deadline = clock.now() + std::chrono::milliseconds(timing.timeoutMs);
    std::set<std::uint32_t> nodes;
    Receiver receiver;
    while (clock.now() < deadline) {
        const Readiness ready = socket.wait(deadline);
        if (ready.errors) {
            dropErrors(socket);
        }
        if (!ready.datagrams) {
            continue;
        }
        // A node may answer more than once (nmbd does, from each socket that heard the
        // query): each sender counts once.
        receiver.readAll(socket, [&](const IncomingDatagram& reply) {
            if (reply.size < 2 || reply.port != timing.port || idOf(reply) != id) {
                return;
            }
            if (nbns::DecodeNameQueryResponse(reply.buffer.first(reply.size)).positive()) {
                nodes.insert(reply.address);
            }
        });
    }
    found.nodes.assign(nodes.begin(), nodes.end());
    return found;
}

}  // namespace cli
