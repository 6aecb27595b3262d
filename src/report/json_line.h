#pragma once

// One JSON text appended to a byte string, as QJsonDocument writes it in compact form: no
// spaces, strings in UTF-8 with '"', '\' and control characters escaped (an unpaired
// surrogate as \uXXXX), integers in decimal, other numbers in their shortest form. Beyond
// what RFC 8259 requires, and beyond QJsonDocument, DEL, the C1 controls and the characters
// that turn the direction of text are escaped as \uXXXX too, so that a line shown on a
// terminal or in a viewer cannot act on it; the text parses to the same strings.
// Building the text directly costs a fraction of building a QJsonObject and writing it;
// the caller writes an object's keys in the order QJsonObject keeps them: sorted. The bytes
// go into a std::string or straight into a QByteArray (the output's own buffer, which grows
// without filling its room first).

#include <QByteArray>
#include <QJsonObject>
#include <QStringView>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace cli {

// Pieces of JSON written at a cursor into room the caller has made; each returns the cursor
// after what it wrote. An object whose members are all known is written with them in one
// go (BasicJsonLine::valueRoom), without bookkeeping per member.
namespace json_put {

template <std::size_t N>
char* literal(char* cursor, const char (&text)[N]) {
    std::memcpy(cursor, text, N - 1);
    return cursor + N - 1;
}
inline char* boolean(char* cursor, bool value) {
    if (value) {
        std::memcpy(cursor, "true", 4);
        return cursor + 4;
    }
    std::memcpy(cursor, "false", 5);
    return cursor + 5;
}
// At most 20 bytes.
char* integer(char* cursor, std::int64_t value);
// Text that needs no escaping, in quotes.
inline char* plainString(char* cursor, std::string_view text) {
    *cursor++ = '"';
    std::memcpy(cursor, text.data(), text.size());
    cursor += text.size();
    *cursor++ = '"';
    return cursor;
}
// Escaped as BasicJsonLine::string escapes it, in quotes: at most 6 bytes a unit, and 2.
char* string(char* cursor, QStringView text);
// Upper-case hexadecimal digits in quotes: 2 bytes a byte, and 2.
char* hexString(char* cursor, std::span<const std::uint8_t> bytes);

}  // namespace json_put

template <typename Bytes>
class BasicJsonLine {
public:
    // Appends to `out`, which has its final size again when the line is destroyed.
    explicit BasicJsonLine(Bytes& out)
        : out_(out), size_(static_cast<std::size_t>(out.size())), end_(size_), data_(out.data()) {}
    ~BasicJsonLine() { out_.resize(static_cast<decltype(out_.size())>(size_)); }
    BasicJsonLine(const BasicJsonLine&) = delete;
    BasicJsonLine& operator=(const BasicJsonLine&) = delete;

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The next member's name: plain ASCII that needs no escaping.
    template <std::size_t N>
    void key(const char (&name)[N]) {
        separate();
        char* cursor = room(N + 2);
        *cursor++ = '"';
        std::memcpy(cursor, name, N - 1);
        cursor += N - 1;
        *cursor++ = '"';
        *cursor++ = ':';
        size_ = static_cast<std::size_t>(cursor - data_);
        afterKey_ = true;
    }

    void string(QStringView text);
    // "" as null.
    void stringOrNull(QStringView text);
    // The program's own text in UTF-8 that needs no escaping (no '"', '\\' or control
    // character): a key word, a use of a name.
    void plainString(std::string_view text) {
        commit(json_put::plainString(valueRoom(text.size() + 2), text));
    }
    // An IPv4 address, dotted.
    void address(std::uint32_t address);
    // Bytes as upper-case hexadecimal digits, in one string.
    void hexString(std::span<const std::uint8_t> bytes);
    void integer(std::int64_t value);
    void number(double value);
    void boolean(bool value);
    void null();
    // The line's end, after its value.
    void lineEnd() { put("\n", 1); }
    // Room for the next value, at most n bytes, written with json_put from the cursor
    // returned; commit() takes the cursor after it.
    char* valueRoom(std::size_t n) {
        separate();
        return room(n);
    }
    void commit(char* end) { size_ = static_cast<std::size_t>(end - data_); }

private:
    // Room for n more bytes at the end, written in place; grown in large steps, so that
    // single characters cost no call.
    char* room(std::size_t n) {
        if (size_ + n > end_) [[unlikely]] {
            grow(n);
        }
        return data_ + size_;
    }
    void grow(std::size_t n);
    void put(const char* bytes, std::size_t n) {
        std::memcpy(room(n), bytes, n);
        size_ += n;
    }
    void open(char bracket) {
        separate();
        put(&bracket, 1);
        started_[++depth_] = false;
    }
    void close(char bracket) {
        put(&bracket, 1);
        --depth_;
    }
    // A comma before every element of an array or object but its first.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
        } else if (depth_ > 0 && std::exchange(started_[depth_], true)) {
            put(",", 1);
        }
    }

    Bytes& out_;
    std::size_t size_;  // of out_'s bytes, those written; the rest is room
    // out_'s size and bytes, asked for again only when it grows: a QByteArray checks
    // whether it is shared on every data().
    std::size_t end_;
    char* data_;
    // Per open bracket: whether it has an element yet.
    std::array<bool, 16> started_{};
    std::size_t depth_ = 0;
    bool afterKey_ = false;
};

// An object built as a QJsonObject as one compact line without its end, its strings
// escaped as JsonLine escapes them.
QByteArray compactJson(const QJsonObject& object);
using JsonLine = BasicJsonLine<std::string>;

}  // namespace cli
