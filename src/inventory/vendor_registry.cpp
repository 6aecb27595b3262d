#include "inventory/vendor_registry.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace cli {

namespace {

constexpr const char* kRegistryFiles[] = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"};
constexpr int kPrefixBits[] = {36, 28, 24};  // most specific first

std::uint64_t keyOf(int bits, std::uint64_t prefix) {
    return (static_cast<std::uint64_t>(bits) << 56) | prefix;
}

// Reads the records of an RFC 4180 file: fields separated by commas, a quoted field may
// hold commas, doubled quotes and line breaks (the registries' addresses do). Only the
// second and third fields are kept; the rest of a record is passed over.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // The next record's second field into `second` and its third appended to `third`;
    // false at the end of the text. The record's field count is returned in `fields`.
    bool next(std::string& second, std::string& third, std::size_t& fields) {
        second.clear();
        if (pos_ >= text_.size()) {
            return false;
        }
        fields = 1;
        bool quoted = false;
        while (pos_ < text_.size()) {
            if (fields > 3) {
                skipRest();
                return true;
            }
            const char c = text_[pos_++];
            std::string* const kept = fields == 2 ? &second : fields == 3 ? &third : nullptr;
            if (quoted) {
                if (c != '"') {
                    append(kept, c);
                } else if (pos_ < text_.size() && text_[pos_] == '"') {
                    append(kept, '"');
                    ++pos_;
                } else {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                ++fields;
            } else if (c == '\n') {
                break;
            } else if (c != '\r') {
                append(kept, c);
            }
        }
        return true;
    }

private:
    static void append(std::string* field, char c) {
        if (field != nullptr) {
            field->push_back(c);
        }
    }
    // To the end of the record, from the start of a field: the first line break with an
    // even number of quotes before it (a doubled quote counts twice). Most of the text is
    // these addresses, passed over a line at a time.
    void skipRest() {
        bool quoted = false;
        const char* const begin = text_.data();
        const char* const end = begin + text_.size();
        const char* cursor = begin + pos_;
        while (cursor < end) {
            const auto* lineEnd = static_cast<const char*>(
                std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor)));
            if (lineEnd == nullptr) {
                lineEnd = end;
            }
            for (auto* quote = std::memchr(cursor, '"', static_cast<std::size_t>(lineEnd - cursor));
                 quote != nullptr;) {
                quoted = !quoted;
                cursor = static_cast<const char*>(quote) + 1;
                quote = std::memchr(cursor, '"', static_cast<std::size_t>(lineEnd - cursor));
            }
            cursor = lineEnd == end ? end : lineEnd + 1;
            if (!quoted) {
                break;
            }
        }
        pos_ = static_cast<std::size_t>(cursor - begin);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Hexadecimal digits, and nothing else, as their value.
bool parseHex(std::string_view digits, std::uint64_t& value) {
    value = 0;
    for (const char c : digits) {
        int nibble = 0;
        if (c >= '0' && c <= '9') {
            nibble = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            nibble = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            nibble = c - 'a' + 10;
        } else {
            return false;
        }
        value = (value << 4) | static_cast<std::uint64_t>(nibble);
    }
    return !digits.empty();
}

}  // namespace

VendorRegistry::VendorRegistry(QString directory, WarningSink onWarning)
    : directory_(std::move(directory)), onWarning_(std::move(onWarning)) {}

QString VendorRegistry::vendorOf(const QString& mac) {
    std::uint64_t value = 0;
    std::array<char, 12> digits{};
    if (mac.size() != std::ssize(digits)) {
        return {};
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        digits[i] = static_cast<char>(mac[static_cast<qsizetype>(i)].unicode() < 0x80
                                          ? mac[static_cast<qsizetype>(i)].unicode()
                                          : 0);
    }
    if (!parseHex(std::string_view(digits.data(), digits.size()), value) || value == 0) {
        return {};
    }
    load();
    for (const int bits : kPrefixBits) {
        const std::uint64_t key = keyOf(bits, value >> (48 - bits));
        const auto found = std::lower_bound(
            assignments_.begin(), assignments_.end(), key,
            [](const Assignment& assignment, std::uint64_t k) { return assignment.key < k; });
        if (found != assignments_.end() && found->key == key) {
            return QString::fromUtf8(names_.data() + found->offset,
                                     static_cast<qsizetype>(found->length));
        }
    }
    return {};
}

void VendorRegistry::load() {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    QStringList unreadable;
    for (const char* name : kRegistryFiles) {
        const QString path = directory_ + QLatin1Char('/') + QLatin1StringView(name);
        if (!loadFile(path)) {
            unreadable.append(path);
        }
    }
    // The first record that named a block holds it, as files and records come.
    std::stable_sort(assignments_.begin(), assignments_.end(),
                     [](const Assignment& a, const Assignment& b) { return a.key < b.key; });
    assignments_.erase(
        std::unique(assignments_.begin(), assignments_.end(),
                    [](const Assignment& a, const Assignment& b) { return a.key == b.key; }),
        assignments_.end());
    assignments_.shrink_to_fit();
    names_.shrink_to_fit();
    if (!unreadable.isEmpty() && onWarning_) {
        onWarning_(QStringLiteral("MAC vendors unknown: cannot read %1 (package ieee-data)")
                       .arg(unreadable.join(QStringLiteral(", "))));
    }
}

bool VendorRegistry::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Mapped, not copied: the text is read once, front to back.
    QByteArray copy;
    const qint64 size = file.size();
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    std::string_view text;
    if (mapped != nullptr) {
        text =
            std::string_view(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size));
    } else {
        copy = file.readAll();
        text = std::string_view(copy.constData(), static_cast<std::size_t>(copy.size()));
    }
    CsvReader reader(text);
    std::string assignment;
    std::size_t fields = 0;
    // Registry, Assignment, Organization Name, Organization Address; the first record
    // names the columns and has no hexadecimal assignment, so it is passed over like
    // any record that is not an assignment.
    for (std::size_t start = names_.size(); reader.next(assignment, names_, fields);
         start = names_.size()) {
        std::uint64_t prefix = 0;
        const std::size_t digits = fields < 3 ? 0 : assignment.size();
        // Some names carry trailing spaces in the registry.
        const std::size_t last = names_.find_last_not_of(' ');
        const std::size_t end = last == std::string::npos || last < start ? start : last + 1;
        if ((digits != 6 && digits != 7 && digits != 9) || !parseHex(assignment, prefix) ||
            end == start) {
            names_.resize(start);
            continue;
        }
        names_.resize(end);
        const int bits = static_cast<int>(digits) * 4;
        assignments_.push_back({keyOf(bits, prefix), static_cast<std::uint32_t>(start),
                                static_cast<std::uint32_t>(end - start)});
    }
    return true;
}

}  // namespace cli
