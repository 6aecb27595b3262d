#include "inventory/vendor_registry.h"

#include <sys/mman.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace cli {

namespace {

constexpr const char* kRegistryFiles[] = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"};
constexpr int kPrefixBits[] = {36, 28, 24};  // most specific first
constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kReleaseEvery = 64 * kPageSize;

std::uint64_t keyOf(int bits, std::uint64_t prefix) {
    return (static_cast<std::uint64_t>(bits) << 56) | prefix;
}

// The records of an RFC 4180 file: fields separated by commas, a quoted field may hold
// commas, doubled quotes and line breaks (the registries' addresses do). A record's first
// three fields are walked a byte at a time; the rest, most of the text, is passed over a
// line at a time.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    struct Record {
        std::string_view assignment;  // the second field
        std::size_t third = 0;        // where the third field begins
        bool hasThird = false;
        bool thirdBlank = true;  // the third field is missing, empty or only spaces
    };

    // The next record; false at the end of the text.
    bool next(Record& record) {
        if (pos_ >= text_.size()) {
            return false;
        }
        record = {};
        if (nextWithoutQuotes(record)) {
            return true;
        }
        std::size_t field = 1;
        std::size_t assignmentStart = 0;
        bool assignmentQuoted = false;
        bool quoted = false;
        while (pos_ < text_.size()) {
            if (field > 3) {
                skipRest();
                return true;
            }
            const char c = text_[pos_++];
            if (quoted) {
                if (c == '"' && !(pos_ < text_.size() && text_[pos_] == '"')) {
                    quoted = false;
                } else {
                    if (c == '"') {
                        ++pos_;
                    }
                    noteByte(record, field, c);
                }
            } else if (c == '"') {
                quoted = true;
                assignmentQuoted = assignmentQuoted || field == 2;
            } else if (c == ',') {
                if (field == 2) {
                    record.assignment = text_.substr(assignmentStart, pos_ - 1 - assignmentStart);
                }
                ++field;
                if (field == 2) {
                    assignmentStart = pos_;
                } else if (field == 3) {
                    record.third = pos_;
                    record.hasThird = true;
                }
            } else if (c == '\n') {
                break;
            } else if (c != '\r') {
                noteByte(record, field, c);
            }
        }
        if (assignmentQuoted) {
            // No registry quotes one, but a quoted one holds its text all the same.
            quotedAssignment_ = fieldAt(text_, assignmentStart);
            record.assignment = quotedAssignment_;
        }
        return true;
    }

    // Where the next record begins.
    std::size_t position() const { return pos_; }

    // The third field's text from where it begins: quotes undone, '\r' outside them
    // dropped.
    static std::string fieldAt(std::string_view text, std::size_t pos) {
        std::string field;
        bool quoted = false;
        while (pos < text.size()) {
            const char c = text[pos++];
            if (quoted) {
                if (c != '"') {
                    field += c;
                } else if (pos < text.size() && text[pos] == '"') {
                    field += '"';
                    ++pos;
                } else {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',' || c == '\n') {
                break;
            } else if (c != '\r') {
                field += c;
            }
        }
        return field;
    }

private:
    const char* find(char c, std::size_t from, std::size_t to) const {
        return static_cast<const char*>(std::memchr(text_.data() + from, c, to - from));
    }
    std::size_t offsetOf(const char* at) const {
        return static_cast<std::size_t>(at - text_.data());
    }

    // Most records quote nothing before the address: their fields are found by the commas
    // alone. False, having read nothing, for a record that does.
    bool nextWithoutQuotes(Record& record) {
        const char* lineEnd = find('\n', pos_, text_.size());
        const std::size_t end = lineEnd == nullptr ? text_.size() : offsetOf(lineEnd);
        const char* first = find(',', pos_, end);
        const char* second = first == nullptr ? nullptr : find(',', offsetOf(first) + 1, end);
        const char* third = second == nullptr ? nullptr : find(',', offsetOf(second) + 1, end);
        const std::size_t fieldsEnd = third == nullptr ? end : offsetOf(third);
        if (find('"', pos_, fieldsEnd) != nullptr) {
            return false;
        }
        if (first != nullptr) {
            const std::size_t start = offsetOf(first) + 1;
            const std::size_t stop = second == nullptr ? end : offsetOf(second);
            record.assignment = text_.substr(start, stop - start);
        }
        if (second != nullptr) {
            record.hasThird = true;
            record.third = offsetOf(second) + 1;
            for (std::size_t i = record.third; i < fieldsEnd; ++i) {
                if (text_[i] != ' ' && text_[i] != '\r') {
                    record.thirdBlank = false;
                    break;
                }
            }
        }
        if (third != nullptr) {
            pos_ = offsetOf(third) + 1;
            skipRest();
        } else {
            pos_ = lineEnd == nullptr ? text_.size() : end + 1;
        }
        return true;
    }

    static void noteByte(Record& record, std::size_t field, char c) {
        if (field == 3 && c != ' ') {
            record.thirdBlank = false;
        }
    }

    // To the end of the record, from the start of a field: the first line break with an
    // even number of quotes before it (a doubled quote counts twice).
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
    std::string quotedAssignment_;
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
            auto [named, fresh] = named_.try_emplace(key);
            if (fresh) {
                named->second = organisation(*found);
            }
            return named->second;
        }
    }
    return {};
}

QString VendorRegistry::organisation(const Assignment& assignment) const {
    QFile file(files_[assignment.file]);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(assignment.offset)) {
        return {};
    }
    // A name with its quotes and a part of the address after it.
    const QByteArray text = file.read(4096);
    std::string name = CsvReader::fieldAt(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())), 0);
    // Some names carry trailing spaces in the registry.
    name.erase(name.find_last_not_of(' ') + 1);
    return QString::fromStdString(name);
}

void VendorRegistry::load() {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    QStringList unreadable;
    for (const char* name : kRegistryFiles) {
        const QString path = directory_ + QLatin1Char('/') + QLatin1StringView(name);
        if (!loadFile(path, static_cast<std::uint32_t>(files_.size()))) {
            unreadable.append(path);
        }
        files_.append(path);
    }
    // The first record that named a block holds it, as files and records come.
    std::stable_sort(assignments_.begin(), assignments_.end(),
                     [](const Assignment& a, const Assignment& b) { return a.key < b.key; });
    assignments_.erase(
        std::unique(assignments_.begin(), assignments_.end(),
                    [](const Assignment& a, const Assignment& b) { return a.key == b.key; }),
        assignments_.end());
    assignments_.shrink_to_fit();
    if (!unreadable.isEmpty() && onWarning_) {
        onWarning_(QStringLiteral("MAC vendors unknown: cannot read %1 (package ieee-data)")
                       .arg(unreadable.join(QStringLiteral(", "))));
    }
}

bool VendorRegistry::loadFile(const QString& path, std::uint32_t fileIndex) {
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
    CsvReader::Record record;
    // Registry, Assignment, Organization Name, Organization Address; the first record
    // names the columns and has no hexadecimal assignment, so it is passed over like
    // any record that is not an assignment.
    std::size_t released = 0;
    while (reader.next(record)) {
        // The pages read are given back as the reading goes on: the files take no more
        // memory than a few of them at any time.
        if (mapped != nullptr && reader.position() - released >= kReleaseEvery) {
            const std::size_t upTo = reader.position() / kPageSize * kPageSize;
            ::madvise(const_cast<uchar*>(mapped) + released, upTo - released, MADV_DONTNEED);
            released = upTo;
        }
        std::uint64_t prefix = 0;
        const std::size_t digits = record.hasThird ? record.assignment.size() : 0;
        if ((digits != 6 && digits != 7 && digits != 9) || !parseHex(record.assignment, prefix) ||
            record.thirdBlank) {
            continue;
        }
        const int bits = static_cast<int>(digits) * 4;
        assignments_.push_back(
            {keyOf(bits, prefix), static_cast<std::uint32_t>(record.third), fileIndex});
    }
    return true;
}

}  // namespace cli
