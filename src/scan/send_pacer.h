#pragma once

// Spaces sends by a rate (none: as fast as the socket takes them), without a burst after a
// pause, and holds them back for a moment when the socket had no room.

#include <chrono>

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
    // or none.
    TimePoint batchDueAt() const { return next_ + period_ - interval_; }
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
