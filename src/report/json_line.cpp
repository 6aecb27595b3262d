#include "report/json_line.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "report/terminal_text.h"

namespace cli {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

char* putEscape(char* cursor, char16_t unit) {
    *cursor++ = '\\';
    *cursor++ = 'u';
    *cursor++ = kLowerHex[(unit >> 12) & 0xF];
    *cursor++ = kLowerHex[(unit >> 8) & 0xF];
    *cursor++ = kLowerHex[(unit >> 4) & 0xF];
    *cursor++ = kLowerHex[unit & 0xF];
    return cursor;
}

// At most 4 bytes, from 2 units; at most 3 from 1.
char* putUtf8(char* cursor, char32_t code) {
    if (code < 0x800) {
        *cursor++ = static_cast<char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        *cursor++ = static_cast<char>(0xE0 | (code >> 12));
        *cursor++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    } else {
        *cursor++ = static_cast<char>(0xF0 | (code >> 18));
        *cursor++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *cursor++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    *cursor++ = static_cast<char>(0x80 | (code & 0x3F));
    return cursor;
}

}  // namespace

template <typename Bytes>
void BasicJsonLine<Bytes>::grow(std::size_t n) {
    end_ = std::max(2 * end_, size_ + n + 4096);
    out_.resize(static_cast<decltype(out_.size())>(end_));
    data_ = out_.data();
}

namespace json_put {

char* integer(char* cursor, std::int64_t value) {
    return std::to_chars(cursor, cursor + 20, value).ptr;
}

char* string(char* cursor, QStringView text) {
    *cursor++ = '"';
    const char16_t* unit = text.utf16();
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        if (u >= 0x20 && u < 0x7F && u != u'"' && u != u'\\') {
            *cursor++ = static_cast<char>(u);
            continue;
        }
        char escaped = 0;
        switch (u) {
            case u'"':
                escaped = '"';
                break;
            case u'\\':
                escaped = '\\';
                break;
            case u'\b':
                escaped = 'b';
                break;
            case u'\f':
                escaped = 'f';
                break;
            case u'\n':
                escaped = 'n';
                break;
            case u'\r':
                escaped = 'r';
                break;
            case u'\t':
                escaped = 't';
                break;
            default:
                break;
        }
        if (escaped != 0) {
            *cursor++ = '\\';
            *cursor++ = escaped;
        } else if (u < 0x20 || isActingControl(u)) {
            cursor = putEscape(cursor, u);
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            cursor = putUtf8(cursor, QChar::surrogateToUcs4(u, *unit++));
        } else if (QChar::isSurrogate(u)) {
            cursor = putEscape(cursor, u);
        } else {
            cursor = putUtf8(cursor, u);
        }
    }
    *cursor++ = '"';
    return cursor;
}

char* hexString(char* cursor, std::span<const std::uint8_t> bytes) {
    *cursor++ = '"';
    for (const std::uint8_t byte : bytes) {
        *cursor++ = kUpperHex[byte >> 4];
        *cursor++ = kUpperHex[byte & 0x0F];
    }
    *cursor++ = '"';
    return cursor;
}

}  // namespace json_put

template <typename Bytes>
void BasicJsonLine<Bytes>::string(QStringView text) {
    // Written in place: room for the worst case (every unit escaped as \uXXXX), then cut
    // to what was written.
    commit(json_put::string(valueRoom(6 * static_cast<std::size_t>(text.size()) + 2), text));
}

template <typename Bytes>
void BasicJsonLine<Bytes>::stringOrNull(QStringView text) {
    if (text.isEmpty()) {
        null();
    } else {
        string(text);
    }
}

template <typename Bytes>
void BasicJsonLine<Bytes>::hexString(std::span<const std::uint8_t> bytes) {
    commit(json_put::hexString(valueRoom(2 * bytes.size() + 2), bytes));
}

template <typename Bytes>
void BasicJsonLine<Bytes>::integer(std::int64_t value) {
    commit(json_put::integer(valueRoom(20), value));
}

template <typename Bytes>
void BasicJsonLine<Bytes>::number(double value) {
    separate();
    if (std::isfinite(value)) {
        const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        put(text.constData(), static_cast<std::size_t>(text.size()));
    } else {
        put("null", 4);
    }
}

template <typename Bytes>
void BasicJsonLine<Bytes>::boolean(bool value) {
    commit(json_put::boolean(valueRoom(5), value));
}

template <typename Bytes>
void BasicJsonLine<Bytes>::null() {
    separate();
    put("null", 4);
}

QByteArray compactJson(const QJsonObject& object) {
    // Outside its strings a JSON text is ASCII, so every such character stands in a string.
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (isActingControl(c.unicode())) {
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            escaped += c;
        }
    }
    return escaped.toUtf8();
}

template <typename Bytes>
void BasicJsonLine<Bytes>::address(std::uint32_t address) {
    separate();
    char* cursor = room(17);
    *cursor++ = '"';
    for (int shift = 24; shift >= 0; shift -= 8) {
        cursor = std::to_chars(cursor, cursor + 3, (address >> shift) & 0xFF).ptr;
        *cursor++ = shift > 0 ? '.' : '"';
    }
    size_ = static_cast<std::size_t>(cursor - data_);
}

template class BasicJsonLine<std::string>;
template class BasicJsonLine<QByteArray>;

}  // namespace cli
