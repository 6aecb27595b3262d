// Any text as target words, one a line: each word is taken or refused with a message, and
// the ranges taken never overlap, add up to the count and are in the set.

#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "scan/target_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cli::TargetList targets([](const QString&) { return std::nullopt; });
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& word : text.split(u'\n')) {
        const QString fault = targets.add(word);
        // A refused word is named as it is shown: control bytes and invalid UTF-8 escaped.
        if (!fault.isEmpty() &&
            !fault.startsWith(QStringLiteral("'%1': ").arg(cli::escapedText(word.toUtf8())))) {
            __builtin_trap();
        }
    }
    std::vector<cli::AddressRange> ranges(targets.ranges().begin(), targets.ranges().end());
    for (const cli::AddressRange& range : ranges) {
        if (!targets.contains(range.first) || !targets.contains(range.last)) {
            __builtin_trap();
        }
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].last < ranges[i].first || (i > 0 && ranges[i].first <= ranges[i - 1].last)) {
            __builtin_trap();
        }
        total += ranges[i].size();
    }
    if (total != targets.size()) {
        __builtin_trap();
    }
    return 0;
}
