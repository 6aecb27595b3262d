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
    bool mayNowSend(TimePoint now);
    void sent();
    // The socket had no room (EAGAIN, ENOBUFS): try again a little later.
    void noRoom(TimePoint now);

private:
    Duration interval_;
    TimePoint next_;
};

}  // namespace cli
