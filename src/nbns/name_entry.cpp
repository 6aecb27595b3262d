#include "nbns/name_entry.h"

#include <algorithm>

namespace nbns {

NameEntry NameEntry::FromWire(std::span<const std::uint8_t, kEntrySize> entry) {
    NameEntry name;
    std::copy_n(entry.begin(), kNameBytes, name.rawName.begin());
    name.suffix = entry[kNameBytes];
    name.flags = static_cast<std::uint16_t>((entry[kNameBytes + 1] << 8) | entry[kNameBytes + 2]);
    return name;
}

NameState NameEntry::state() const {
    if (permanent()) {
        return NameState::Permanent;
    }
    if (active()) {
        return NameState::Registered;
    }
    if (conflict()) {
        return NameState::Conflict;
    }
    return deregistering() ? NameState::Deregistering : NameState::None;
}

std::span<const std::uint8_t> NameEntry::trimmed() const {
    const std::span<const std::uint8_t> bytes(rawName);
    const auto first =
        std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte != ' '; });
    const auto last = std::find_if(bytes.rbegin(), bytes.rend(), [](std::uint8_t byte) {
                          return byte != ' ' && byte != 0;
                      }).base();
    return first < last ? bytes.subspan(static_cast<std::size_t>(first - bytes.begin()),
                                        static_cast<std::size_t>(last - first))
                        : bytes.first(0);
}

bool NameEntry::namesComputer() const {
    static constexpr std::uint8_t kIisPrefix[] = {'I', 'S', '~'};
    return suffix == 0x00 && !group() &&
           !std::equal(std::begin(kIisPrefix), std::end(kIisPrefix), rawName.begin());
}

QString BytesToHex(std::span<const std::uint8_t> bytes, char separator) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && separator != '\0') {
            text += QLatin1Char(separator);
        }
        text += QLatin1Char(kHexDigits[bytes[i] >> 4]);
        text += QLatin1Char(kHexDigits[bytes[i] & 0x0F]);
    }
    return text;
}

namespace {

QStringView trimText(QStringView text, bool nulsAtEnd) {
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first] == QLatin1Char(' ')) {
        ++first;
    }
    while (end > first &&
           (text[end - 1] == QLatin1Char(' ') || (nulsAtEnd && text[end - 1].isNull()))) {
        --end;
    }
    return text.sliced(first, end - first);
}

}  // namespace

QString TrimSpaces(QStringView text) {
    return trimText(text, false).toString();
}

QString TrimName(QStringView text) {
    return TrimNameView(text).toString();
}

QStringView TrimNameView(QStringView text) {
    return trimText(text, true);
}

}  // namespace nbns
