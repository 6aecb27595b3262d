#pragma once

// A host's deadline that follows the round trips a scan has seen (-t auto), as TCP's
// retransmission timer (RFC 6298) and nmap estimate theirs: the smoothed round trip plus
// four times its smoothed deviation, never below a floor (the fixed default, enough for a
// local network) nor above a cap. Before the first round trip the path is unknown: hosts
// then wait kUnmeasured, as TCP's first timeout was (RFC 1122), long enough for a link of
// a second and more each way, short enough that a scan where nothing answers still ends.

#include <chrono>

namespace cli {

class AdaptiveDeadline {
public:
    using Duration = std::chrono::nanoseconds;

    static constexpr Duration kUnmeasured = std::chrono::seconds(3);
    static constexpr Duration kCap = std::chrono::seconds(10);

    // floor: below kUnmeasured.
    explicit AdaptiveDeadline(Duration floor) : floor_(floor) {}

    // One host's round trip, from its first request to its answer.
    void sample(Duration roundTrip);
    bool measured() const { return measured_; }
    Duration deadline() const;

private:
    Duration floor_;
    bool measured_ = false;
    double smoothed_ = 0;   // nanoseconds
    double deviation_ = 0;  // nanoseconds
};

}  // namespace cli
