#pragma once

// When a host is asked: its first request starts its deadline, `timeout` later; the
// resends are spread evenly inside it, so that retries recover lost datagrams without
// making the scan wait longer. With timeout T and r resends, request k (0..r) goes at
// k * T / (r + 1) after the first, and a host that has not answered by T has no reply.

#include <chrono>

namespace cli {

class RetrySchedule {
public:
    using Duration = std::chrono::nanoseconds;

    RetrySchedule(Duration timeout, int resends) : timeout_(timeout), resends_(resends) {}

    int requests() const { return resends_ + 1; }
    // After the first request: when request k (0 the first, requests() - 1 the last) is due.
    Duration requestAt(int k) const;
    Duration deadline() const { return timeout_; }

private:
    Duration timeout_;
    int resends_;
};

}  // namespace cli
