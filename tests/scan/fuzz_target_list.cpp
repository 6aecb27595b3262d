// Any text as target words, one a line: each word is taken or refused with a message, and
// the ranges taken never overlap, add up to the count and are in the set.

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "scan/target_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cli::TargetList targets([](const QString&) { return std::nullopt; });
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The words' UTF-8, line for line: a line feed is one byte and one character, so the
    // lines of the two meet at the same feeds.
    const QByteArray utf8 = text.toUtf8();
    QString expected;  // the start of a refusal, its room kept from word to word
    for (qsizetype start = 0, byteStart = 0;;) {
        const qsizetype feed = text.indexOf(u'\n', start);
        const bool last = feed < 0;
        const qsizetype end = last ? text.size() : feed;
        const qsizetype byteEnd = last ? utf8.size() : utf8.indexOf('\n', byteStart);
        const QString fault = targets.add(QStringView(text).sliced(start, end - start));
        // A refused word is named as it is shown: control bytes and invalid UTF-8 escaped.
        if (!fault.isEmpty()) {
            expected.resize(0);
            expected.append(u'\'');
            cli::appendEscapedText(expected,
                                   QByteArrayView(utf8).sliced(byteStart, byteEnd - byteStart));
            expected.append(u"': ");
            if (!fault.startsWith(expected)) {
                __builtin_trap();
            }
        }
        if (last) {
            break;
        }
        start = end + 1;
        byteStart = byteEnd + 1;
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
