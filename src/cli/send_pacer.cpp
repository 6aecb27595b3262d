#include "cli/send_pacer.h"

namespace cli {

namespace {

using namespace std::chrono_literals;

// Long enough for the kernel to transmit something, short against any timeout.
constexpr auto kNoRoomPause = 1ms;

}  // namespace

SendPacer::SendPacer(double rate, TimePoint start)
    : interval_(
          rate > 0 ? std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / rate))
                   : Duration::zero()),
      next_(start) {}

bool SendPacer::mayNowSend(TimePoint now) {
    // A pause in sending earns no burst afterwards.
    if (next_ + interval_ < now) {
        next_ = now;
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
