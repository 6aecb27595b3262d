#include "cli/json_line.h"

#include <QByteArray>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <utility>

namespace cli {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

void appendEscape(std::string& out, char16_t unit) {
    const char escape[] = {'\\',
                           'u',
                           kLowerHex[(unit >> 12) & 0xF],
                           kLowerHex[(unit >> 8) & 0xF],
                           kLowerHex[(unit >> 4) & 0xF],
                           kLowerHex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

void appendUtf8(std::string& out, char32_t code) {
    char bytes[4];
    int n = 0;
    if (code < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (code >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    out.append(bytes, static_cast<std::size_t>(n));
}

}  // namespace

void JsonLine::open(char bracket) {
    separate();
    out_ += bracket;
    started_[++depth_] = false;
}

void JsonLine::close(char bracket) {
    out_ += bracket;
    --depth_;
}

void JsonLine::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ > 0 && std::exchange(started_[depth_], true)) {
        out_ += ',';
    }
}

void JsonLine::string(QStringView text) {
    separate();
    out_ += '"';
    const char16_t* unit = text.utf16();
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\') {
            out_ += static_cast<char>(u);
            continue;
        }
        switch (u) {
            case u'"':
                out_.append("\\\"", 2);
                continue;
            case u'\\':
                out_.append("\\\\", 2);
                continue;
            case u'\b':
                out_.append("\\b", 2);
                continue;
            case u'\f':
                out_.append("\\f", 2);
                continue;
            case u'\n':
                out_.append("\\n", 2);
                continue;
            case u'\r':
                out_.append("\\r", 2);
                continue;
            case u'\t':
                out_.append("\\t", 2);
                continue;
            default:
                break;
        }
        if (u < 0x20) {
            appendEscape(out_, u);
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            appendUtf8(out_, QChar::surrogateToUcs4(u, *unit++));
        } else if (QChar::isSurrogate(u)) {
            appendEscape(out_, u);
        } else {
            appendUtf8(out_, u);
        }
    }
    out_ += '"';
}

void JsonLine::stringOrNull(QStringView text) {
    if (text.isEmpty()) {
        null();
    } else {
        string(text);
    }
}

void JsonLine::hexString(std::span<const std::uint8_t> bytes) {
    separate();
    out_ += '"';
    for (const std::uint8_t byte : bytes) {
        const char pair[] = {kUpperHex[byte >> 4], kUpperHex[byte & 0x0F]};
        out_.append(pair, 2);
    }
    out_ += '"';
}

void JsonLine::integer(std::int64_t value) {
    separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
}

void JsonLine::number(double value) {
    separate();
    if (std::isfinite(value)) {
        const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        out_.append(text.constData(), static_cast<std::size_t>(text.size()));
    } else {
        out_.append("null", 4);
    }
}

void JsonLine::boolean(bool value) {
    separate();
    if (value) {
        out_.append("true", 4);
    } else {
        out_.append("false", 5);
    }
}

void JsonLine::null() {
    separate();
    out_.append("null", 4);
}

}  // namespace cli
