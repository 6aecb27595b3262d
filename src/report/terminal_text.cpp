#include "report/terminal_text.h"

namespace cli {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(QString& text, char16_t unit, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        text += QLatin1Char(kHexDigits[(unit >> shift) & 0xF]);
    }
}

}  // namespace

bool isActingControl(char16_t unit) {
    return unit == 0x7F || (unit >= 0x80 && unit <= 0x9F) || unit == 0x061C || unit == 0x200E ||
           unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

QString terminalText(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const bool pairStart = QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                               QChar::isLowSurrogate(text[i + 1].unicode());
        if (pairStart) {
            shown += text.sliced(i, 2);
            ++i;
        } else if (unit == u'\\') {
            shown += QStringLiteral("\\\\");
        } else if (unit < 0x20 || (isActingControl(unit) && unit <= 0xFF)) {
            shown += QStringLiteral("\\x");
            appendHex(shown, unit, 2);
        } else if (isActingControl(unit) || QChar::isSurrogate(unit)) {
            shown += QStringLiteral("\\u{");
            appendHex(shown, unit, 4);
            shown += u'}';
        } else {
            shown += QChar(unit);
        }
    }
    return shown;
}

}  // namespace cli
