#include "inventory/vendor_registry.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace cli {

namespace {

constexpr const char* kRegistryFiles[] = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"};
constexpr int kPrefixBits[] = {36, 28, 24};  // most specific first
constexpr qint64 kReadPiece = 64 * 1024;

// An assignment's place: which file, and where in it its organisation begins. The
// registries are 0.4 to 3 MB; a file larger than the offsets reach is not read.
constexpr int kFileBits = 2;
constexpr int kOffsetBits = 24;
constexpr int kPlaceBits = kFileBits + kOffsetBits;
constexpr qint64 kLargestFile = qint64{1} << kOffsetBits;
static_assert(std::size(kRegistryFiles) <= std::size_t{1} << kFileBits);
// The records of the installed registries average some 90 bytes; room is kept for the
// assignments of records of 64 bytes, most of which is never touched and so costs no
// memory, where growing the index as it fills would copy it.
constexpr qint64 kRecordBytesForRoom = 64;

// The prefix length as 0, 1 or 2 above the prefix (at most 36 bits).
std::uint64_t keyOf(int bits, std::uint64_t prefix) {
    const std::uint64_t length = bits == 24 ? 0 : bits == 28 ? 1 : 2;
    return (length << 36) | prefix;
}

std::uint64_t keyOfAssignment(std::uint64_t assignment) {
    return assignment >> kPlaceBits;
}

// A stable sort by key, a byte of it at a time from the lowest (a radix sort): a third of
// the time of a comparison sort of the 47,000 blocks, which was the longest step of naming
// the first vendor.
void sortByKey(std::vector<std::uint64_t>& values) {
    std::vector<std::uint64_t> sorted(values.size());
    for (int shift = kPlaceBits; shift < 64; shift += 8) {
        std::array<std::size_t, 256> starts{};
        for (const std::uint64_t value : values) {
            ++starts[(value >> shift) & 0xFF];
        }
        std::size_t start = 0;
        for (std::size_t& count : starts) {
            start += std::exchange(count, start);
        }
        for (const std::uint64_t value : values) {
            sorted[starts[(value >> shift) & 0xFF]++] = value;
        }
        values.swap(sorted);
    }
}

constexpr std::array<std::int8_t, 256> kHexValue = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i) {
        values[static_cast<std::size_t>('0' + i)] = static_cast<std::int8_t>(i);
    }
    for (int i = 0; i < 6; ++i) {
        values[static_cast<std::size_t>('A' + i)] = static_cast<std::int8_t>(10 + i);
        values[static_cast<std::size_t>('a' + i)] = static_cast<std::int8_t>(10 + i);
    }
    return values;
}();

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
        // One look for a quote on the whole line: most lines have none at all, and their
        // record ends with the line.
        const char* quote = find('"', pos_, end);
        if (quote != nullptr && offsetOf(quote) < fieldsEnd) {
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
        if (quote != nullptr) {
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
        const int nibble = kHexValue[static_cast<unsigned char>(c)];
        if (nibble < 0) {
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
        const auto found =
            std::lower_bound(assignments_.begin(), assignments_.end(), key << kPlaceBits);
        if (found != assignments_.end() && keyOfAssignment(*found) == key) {
            auto [named, fresh] = named_.try_emplace(key);
            if (fresh) {
                named->second = organisation(*found);
            }
            return named->second;
        }
    }
    return {};
}

QString VendorRegistry::organisation(Assignment assignment) const {
    QFile file(
        files_[static_cast<qsizetype>((assignment >> kOffsetBits) & ((1u << kFileBits) - 1))]);
    if (!file.open(QIODevice::ReadOnly) ||
        !file.seek(static_cast<qint64>(assignment & ((std::uint64_t{1} << kOffsetBits) - 1)))) {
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
    qint64 bytes = 0;
    for (const char* name : kRegistryFiles) {
        files_.append(directory_ + QLatin1Char('/') + QLatin1StringView(name));
        bytes += std::min(QFileInfo(files_.back()).size(), kLargestFile);
    }
    assignments_.reserve(static_cast<std::size_t>(bytes / kRecordBytesForRoom));
    QStringList unreadable;
    for (std::uint32_t file = 0; file < files_.size(); ++file) {
        if (!loadFile(files_[file], file)) {
            unreadable.append(files_[file]);
        }
    }
    // The first record that named a block holds it, as files and records come: it stays
    // first among those of its key.
    sortByKey(assignments_);
    assignments_.erase(std::unique(assignments_.begin(), assignments_.end(),
                                   [](Assignment a, Assignment b) {
                                       return keyOfAssignment(a) == keyOfAssignment(b);
                                   }),
                       assignments_.end());
    if (!unreadable.isEmpty() && onWarning_) {
        onWarning_(QStringLiteral("MAC vendors unknown: cannot read %1 (package ieee-data)")
                       .arg(unreadable.join(QStringLiteral(", "))));
    }
}

bool VendorRegistry::loadFile(const QString& path, std::uint32_t fileIndex) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() > kLargestFile) {
        return false;
    }
    // Read a piece at a time into one buffer, which holds the piece and the record cut off
    // at its end: a mapping of the file would be given whole folios of the page cache, up
    // to megabytes at a time.
    QByteArray text;
    qint64 base = 0;  // where text begins in the file
    CsvReader::Record record;
    // Registry, Assignment, Organization Name, Organization Address; the first record
    // names the columns and has no hexadecimal assignment, so it is passed over like
    // any record that is not an assignment.
    for (bool last = false; !last;) {
        const qsizetype kept = text.size();
        text.resize(kept + kReadPiece);
        const qint64 read = file.read(text.data() + kept, kReadPiece);
        text.resize(kept + std::max<qint64>(read, 0));
        last = read <= 0;
        const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
        CsvReader reader(view);
        std::size_t done = 0;
        while (reader.next(record)) {
            // A record that reaches the end of the piece may go on in the next one.
            if (!last && reader.position() >= view.size()) {
                break;
            }
            done = reader.position();
            std::uint64_t prefix = 0;
            const std::size_t digits = record.hasThird ? record.assignment.size() : 0;
            if ((digits != 6 && digits != 7 && digits != 9) ||
                !parseHex(record.assignment, prefix) || record.thirdBlank) {
                continue;
            }
            const int bits = static_cast<int>(digits) * 4;
            const auto offset = static_cast<std::uint64_t>(base) + record.third;
            assignments_.push_back((keyOf(bits, prefix) << kPlaceBits) |
                                   (std::uint64_t{fileIndex} << kOffsetBits) | offset);
        }
        text.remove(0, static_cast<qsizetype>(done));
        base += static_cast<qint64>(done);
    }
    return true;
}

}  // namespace cli
