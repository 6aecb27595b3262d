#pragma once

// Spaces sends by a rate (none: as fast as the socket takes them), without a burst after a
// pause, and holds them back for a moment when the socket had no room.

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace cli {

class SendPacer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // rate: datagrams per second; 0 for no limit.
    SendPacer(double rate, TimePoint start);

    // When the next send may go.
    TimePoint nextAt() const { return next_; }
    // When a batch of sends has fallen due: up to 64 requests or 4 ms worth of them,
    // whichever comes first, so that each wake-up sends many at once; nextAt() at a low rate
    // or none. A batch is never longer than the `requests` still to go: the last ones are
    // not held back for sends that will never come.
    TimePoint batchDueAt(std::size_t requests) const {
        const auto waiting = static_cast<Duration::rep>(std::max<std::size_t>(requests, 1) - 1);
        return next_ + std::min(period_ - interval_, interval_ * waiting);
    }
    bool mayNowSend(TimePoint now);
    void sent();
    // The socket had no room (EAGAIN, ENOBUFS): try again a little later.
    void noRoom(TimePoint now);

private:
    Duration interval_;
    Duration period_;  // of a batch: a whole number of intervals
    TimePoint next_;
};

}  // namespace cli
