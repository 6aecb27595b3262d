#include "ui_common/column_widths.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace columns {

std::vector<int> fitWidths(std::span<const int> specified, std::span<const int> needed, int room) {
    const std::size_t count = std::min(specified.size(), needed.size());
    std::vector<int> widths(count);
    std::vector<int> slack(count);
    for (std::size_t i = 0; i < count; ++i) {
        widths[i] = std::max(specified[i], needed[i]);
        slack[i] = widths[i] - std::max(needed[i], 0);
    }
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    const int totalSlack = std::accumulate(slack.begin(), slack.end(), 0);
    if (total <= room || totalSlack == 0) {
        return widths;
    }
    const int excess = total - room;
    if (excess >= totalSlack) {
        for (std::size_t i = 0; i < count; ++i) {
            widths[i] -= slack[i];
        }
        return widths;
    }
    // Each column gives up its share of the excess, rounded up, until the excess is gone:
    // the columns then fill the room exactly and never pass it.
    int left = excess;
    for (std::size_t i = 0; i < count && left > 0; ++i) {
        const long long share =
            (static_cast<long long>(slack[i]) * excess + totalSlack - 1) / totalSlack;
        const int cut = std::min({static_cast<int>(share), slack[i], left});
        widths[i] -= cut;
        left -= cut;
    }
    return widths;
}

}  // namespace columns
