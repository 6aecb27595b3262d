#pragma once

// A network played to the scan engine through its socket and clock interfaces, on a clock
// of its own that moves only when the engine waits: sends can be made to fail, answers and
// ICMP errors arrive at set times, and every datagram sent is kept with its time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "scan/datagram_socket.h"
#include "support/nbns_datagram.h"

namespace cli_test {

using nbns_test::Bytes;

class ScriptedNetwork : public cli::DatagramSocket, public cli::ScanClock {
public:
    using Duration = std::chrono::nanoseconds;

    struct Sent {
        std::uint32_t address;
        std::uint16_t port;
        Bytes bytes;
        Duration at;  // since the network was made
    };

    // Whether send call `call` (0 the first) goes: 0, or the errno it fails with.
    std::function<int(std::size_t call, const cli::OutgoingDatagram&)> sendFault;
    // As Linux does: an ICMP error, once queued, fails the next send once, whatever it
    // sends, with the errno the kernel gives that ICMP type and code (port unreachable
    // ECONNREFUSED, parameter problem EPROTO...), unless the queue is read first.
    bool queuedErrorFailsNextSend = false;
    // Called for each datagram that went, to script what comes back.
    std::function<void(ScriptedNetwork&, const Sent&)> onSent;

    // The path between the scanner and the hosts that answer(): each datagram takes
    // oneWay ± jitter (uniformly) each way. On a link that keeps order no datagram overtakes
    // one sent before it the same way, so a burst's datagrams wait for the slowest before
    // them, as in a queue.
    struct Link {
        Duration oneWay{};
        Duration jitter{};
        bool keepsOrder = true;
    };
    void setLink(Link link, unsigned seed = 1);

    void datagramAt(Duration at, std::uint32_t from, std::uint16_t port, Bytes bytes);
    void reportAt(Duration at, cli::IcmpReport report);
    // Answers request `n` (1 the first) to `address` `delay` after it reached the host (and
    // back over the link), for each n in `which`, with the name table of the address's last
    // octet.
    void answer(std::uint32_t address, std::vector<int> which, Duration delay);

    const std::vector<Sent>& sent() const { return sent_; }
    std::vector<Duration> sendTimes(std::uint32_t address) const;
    std::size_t sendCalls() const { return sendCalls_; }
    std::size_t waits() const { return waits_; }
    Duration elapsed() const { return now_ - start_; }
    // Time that the engine spends working rather than waiting (writing a result, say):
    // datagrams and errors due meanwhile arrive and wait to be read.
    void pass(Duration spent) { now_ += spent; }

    QString open(std::optional<std::uint16_t>) override { return {}; }
    cli::SendResult send(std::span<const cli::OutgoingDatagram> batch) override;
    std::size_t receive(std::span<cli::IncomingDatagram> batch) override;
    std::size_t readErrors(std::span<cli::IcmpReport> batch) override;
    cli::Readiness wait(TimePoint until, cli::WakeFor wakeFor) override;
    TimePoint now() override { return now_; }

private:
    // When a datagram sent at `at` one way arrives; `last` is that way's latest arrival.
    Duration cross(Duration at, Duration& last);

    struct Arrival {
        std::uint32_t from;
        std::uint16_t port;
        Bytes bytes;
    };
    TimePoint start_ = TimePoint(std::chrono::hours(1));
    TimePoint now_ = start_;
    std::multimap<TimePoint, Arrival> datagrams_;
    std::multimap<TimePoint, cli::IcmpReport> reports_;
    std::map<std::uint32_t, std::vector<int>> answers_;
    std::map<std::uint32_t, Duration> answerDelay_;
    std::map<std::uint32_t, int> requestsTo_;
    std::vector<Sent> sent_;
    std::size_t sendCalls_ = 0;
    int pendingError_ = 0;  // errno of the latest error queued, until the queue is read
    std::size_t waits_ = 0;
    std::optional<Link> link_;
    std::mt19937 random_;
    Duration lastThere_{};
    Duration lastBack_{};
};

}  // namespace cli_test
