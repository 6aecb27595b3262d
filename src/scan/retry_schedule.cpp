#include "scan/retry_schedule.h"

namespace cli {

RetrySchedule::Duration RetrySchedule::requestAt(int k) const {
    return timeout_ * k / requests();
}

}  // namespace cli
