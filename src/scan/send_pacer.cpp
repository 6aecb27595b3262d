#include "scan/send_pacer.h"

#include <algorithm>

namespace cli {

namespace {

using namespace std::chrono_literals;

// Long enough for the kernel to transmit something, short against any timeout.
constexpr auto kNoRoomPause = 1ms;
constexpr auto kCatchUp = 1ms;

}  // namespace

SendPacer::SendPacer(double rate, TimePoint start)
    : interval_(
          rate > 0 ? std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / rate))
                   : Duration::zero()),
      next_(start) {}

bool SendPacer::mayNowSend(TimePoint now) {
    // Sends that fell due since the last call may catch up, at most a millisecond's worth
    // (none at rates below 1000 a second): at a high rate the scan sends in batches rather
    // than one per wake-up. A longer pause in sending earns no burst afterwards.
    const Duration slack = std::max(interval_, Duration(kCatchUp));
    if (next_ + slack < now) {
        next_ = now - (slack - interval_);
    }
    return next_ <= now;
}

void SendPacer::sent() {
    next_ += interval_;
}

void SendPacer::noRoom(TimePoint now) {
    next_ = now + kNoRoomPause;
}

}  // namespace cli
