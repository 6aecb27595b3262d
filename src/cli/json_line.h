#pragma once

// One JSON text appended to a byte string, exactly as QJsonDocument writes it in compact
// form: no spaces, strings in UTF-8 with only '"', '\' and control characters escaped (an
// unpaired surrogate as \uXXXX), integers in decimal, other numbers in their shortest form.
// Building the text directly costs a fraction of building a QJsonObject and writing it;
// the caller writes an object's keys in the order QJsonObject keeps them: sorted.

#include <QStringView>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace cli {

class JsonLine {
public:
    explicit JsonLine(std::string& out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The next member's name: plain ASCII that needs no escaping.
    template <std::size_t N>
    void key(const char (&name)[N]) {
        separate();
        out_ += '"';
        out_.append(name, N - 1);
        out_.append("\":", 2);
        afterKey_ = true;
    }

    void string(QStringView text);
    // "" as null.
    void stringOrNull(QStringView text);
    // Bytes as upper-case hexadecimal digits, in one string.
    void hexString(std::span<const std::uint8_t> bytes);
    void integer(std::int64_t value);
    void number(double value);
    void boolean(bool value);
    void null();

private:
    void open(char bracket);
    void close(char bracket);
    // A comma before every element of an array or object but its first.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
        } else if (depth_ > 0 && std::exchange(started_[depth_], true)) {
            out_ += ',';
        }
    }

    std::string& out_;
    // Per open bracket: whether it has an element yet.
    std::array<bool, 16> started_{};
    std::size_t depth_ = 0;
    bool afterKey_ = false;
};

}  // namespace cli
