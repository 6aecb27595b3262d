#pragma once

// The adapter vendor of a MAC address from the IEEE registries as Debian ships them
// (package ieee-data): large blocks (MA-L, 24-bit prefixes), medium (MA-M, 28-bit) and
// small ones (MA-S and the older IAB, 36-bit). The files are read only when the first
// non-zero MAC is looked up; a scan that sees none never touches them.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace cli {

inline constexpr char kIeeeDataDirectory[] = "/usr/share/ieee-data";

class VendorRegistry {
public:
    using WarningSink = std::function<void(const QString&)>;

    // The registry files oui.csv, mam.csv, oui36.csv and iab.csv in directory. onWarning is
    // called at most once, when the files are read, naming those that could not be.
    explicit VendorRegistry(QString directory = QString::fromLatin1(kIeeeDataDirectory),
                            WarningSink onWarning = {});

    // The organisation that the MAC (12 hexadecimal digits, as replies report it) was
    // assigned to, from the most specific block that holds it; "" for an empty or all-zero
    // MAC, one no registry holds, or registries that could not be read.
    QString vendorOf(const QString& mac);

    // The number of assignments read; 0 before the first lookup that needed them.
    std::size_t assignmentCount() const { return assignments_.size(); }

private:
    // One block, and where its organisation's name begins in which registry file: the
    // names are read from there when asked for, not held.
    struct Assignment {
        // The prefix length in bits (24, 28 or 36) in the top byte, the prefix below it.
        std::uint64_t key;
        std::uint32_t offset;
        std::uint32_t file;
    };

    void load();
    bool loadFile(const QString& path, std::uint32_t file);
    QString organisation(const Assignment& assignment) const;

    QString directory_;
    WarningSink onWarning_;
    bool loaded_ = false;
    // Sorted by key, each key once (the first file and record that named it): some 50,000
    // blocks in 16 bytes each.
    std::vector<Assignment> assignments_;
    QStringList files_;
    // The names looked up so far, by key.
    std::unordered_map<std::uint64_t, QString> named_;
};

}  // namespace cli
