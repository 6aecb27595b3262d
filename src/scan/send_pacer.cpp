#include "scan/send_pacer.h"

#include <algorithm>

namespace cli {

namespace {

using namespace std::chrono_literals;

// Long enough for the kernel to transmit something, short against any timeout.
constexpr auto kNoRoomPause = 1ms;
constexpr auto kCatchUp = 1ms;
// A batch: few enough requests for one send call, a short enough time against any timeout.
constexpr std::int64_t kBatchRequests = 64;  // the prober's sends per wake-up
constexpr auto kBatchTime = 4ms;

}  // namespace

SendPacer::SendPacer(double rate, TimePoint start)
    : interval_(
          rate > 0 ? std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / rate))
                   : Duration::zero()),
      period_(interval_ *
              std::clamp<std::int64_t>(interval_ > Duration::zero() ? kBatchTime / interval_ : 1, 1,
                                       kBatchRequests)),
      next_(start) {}

bool SendPacer::mayNowSend(TimePoint now) {
    // Sends that fell due since the last call may catch up, at most two batches' worth (or a
    // millisecond's): the scan sends in batches rather than one per wake-up, and a wake-up
    // that comes late loses no sends. A longer pause in sending earns no burst afterwards.
    const Duration slack = std::max({interval_, 2 * period_, Duration(kCatchUp)});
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
