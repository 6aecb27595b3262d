#include "report/datagram_dump.h"

#include <algorithm>

#include "scan/target_list.h"

namespace cli {

namespace {

constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kGroupSize = 8;
constexpr char kHexDigits[] = "0123456789abcdef";

void appendOffset(QString& text, std::size_t offset) {
    text += QStringLiteral("%1").arg(offset, 8, 16, QLatin1Char('0'));
}

}  // namespace

QString HexDump(std::span<const std::uint8_t> bytes) {
    QString text;
    if (bytes.empty()) {
        return text;
    }
    for (std::size_t line = 0; line < bytes.size(); line += kBytesPerLine) {
        const auto part = bytes.subspan(line, std::min(kBytesPerLine, bytes.size() - line));
        appendOffset(text, line);
        text += QLatin1Char(' ');
        for (std::size_t i = 0; i < kBytesPerLine; ++i) {
            if (i % kGroupSize == 0) {
                text += QLatin1Char(' ');
            }
            if (i < part.size()) {
                text += QLatin1Char(kHexDigits[part[i] >> 4]);
                text += QLatin1Char(kHexDigits[part[i] & 0x0F]);
                text += QLatin1Char(' ');
            } else {
                text += QStringLiteral("   ");
            }
        }
        text += QStringLiteral(" |");
        for (const std::uint8_t byte : part) {
            text += QLatin1Char(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.');
        }
        text += QStringLiteral("|\n");
    }
    appendOffset(text, bytes.size());
    text += QLatin1Char('\n');
    return text;
}

QString DatagramDump(std::uint32_t source, std::uint16_t port,
                     std::span<const std::uint8_t> bytes) {
    const QString length =
        bytes.size() == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes.size());
    return QStringLiteral("# %1:%2, %3\n").arg(addressText(source)).arg(port).arg(length) +
           HexDump(bytes);
}

}  // namespace cli
