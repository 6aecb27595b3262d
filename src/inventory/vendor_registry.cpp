#include "inventory/vendor_registry.h"

#include <QFile>
#include <string_view>
#include <vector>

namespace cli {

namespace {

constexpr const char* kRegistryFiles[] = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"};
constexpr int kPrefixBits[] = {36, 28, 24};  // most specific first

std::uint64_t keyOf(int bits, std::uint64_t prefix) {
    return (static_cast<std::uint64_t>(bits) << 56) | prefix;
}

// Reads the records of an RFC 4180 file: fields separated by commas, a quoted field may
// hold commas, doubled quotes and line breaks (the registries' addresses do).
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // The first `wanted` fields of the next record, the rest passed over; false at the
    // end of the text.
    bool next(std::vector<std::string>& fields, std::size_t wanted) {
        fields.clear();
        if (pos_ >= text_.size()) {
            return false;
        }
        fields.emplace_back();
        bool quoted = false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            const bool keep = fields.size() <= wanted;
            if (quoted) {
                if (c != '"') {
                    if (keep) {
                        fields.back() += c;
                    }
                } else if (pos_ < text_.size() && text_[pos_] == '"') {
                    if (keep) {
                        fields.back() += '"';
                    }
                    ++pos_;
                } else {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                fields.emplace_back();
            } else if (c == '\n') {
                break;
            } else if (c != '\r' && keep) {
                fields.back() += c;
            }
        }
        if (fields.size() > wanted) {
            fields.resize(wanted);
        }
        return true;
    }

private:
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
    const QByteArray digits = mac.toLatin1();
    std::uint64_t value = 0;
    if (digits.size() != 12 || !parseHex(std::string_view(digits.constData(), 12), value) ||
        value == 0) {
        return {};
    }
    load();
    for (const int bits : kPrefixBits) {
        const auto found = assignments_.find(keyOf(bits, value >> (48 - bits)));
        if (found != assignments_.end()) {
            return QString::fromStdString(found->second);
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
    const QByteArray text = file.readAll();
    CsvReader reader(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    std::vector<std::string> fields;
    // Registry, Assignment, Organization Name, Organization Address; the first record
    // names the columns and has no hexadecimal assignment, so it is passed over like
    // any record that is not an assignment.
    while (reader.next(fields, 3)) {
        std::uint64_t prefix = 0;
        const std::size_t digits = fields.size() < 3 ? 0 : fields[1].size();
        if ((digits != 6 && digits != 7 && digits != 9) || !parseHex(fields[1], prefix) ||
            fields[2].find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        std::string& organization = fields[2];
        // Some names carry trailing spaces in the registry.
        organization.erase(organization.find_last_not_of(' ') + 1);
        const int bits = static_cast<int>(fields[1].size()) * 4;
        assignments_.try_emplace(keyOf(bits, prefix), std::move(organization));
    }
    return true;
}

}  // namespace cli
