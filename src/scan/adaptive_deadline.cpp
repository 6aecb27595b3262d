#include "scan/adaptive_deadline.h"

#include <algorithm>
#include <cmath>

namespace cli {

void AdaptiveDeadline::sample(Duration roundTrip) {
    const auto r = static_cast<double>(roundTrip.count());
    if (!measured_) {
        smoothed_ = r;
        deviation_ = r / 2;
        measured_ = true;
        return;
    }
    // The deviation first, against the smoothed value before this sample (RFC 6298, 2.3).
    deviation_ = 0.75 * deviation_ + 0.25 * std::abs(smoothed_ - r);
    smoothed_ = 0.875 * smoothed_ + 0.125 * r;
}

AdaptiveDeadline::Duration AdaptiveDeadline::deadline() const {
    if (!measured_) {
        return kUnmeasured;
    }
    const auto estimate =
        Duration(static_cast<Duration::rep>(std::ceil(smoothed_ + 4 * deviation_)));
    return std::clamp(estimate, floor_, kCap);
}

}  // namespace cli
