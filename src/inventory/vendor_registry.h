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
    // One block in 64 bits, and where its organisation's name begins in which registry file:
    // the names are read from there when asked for, not held. From the top: the key (the
    // prefix length as 0, 1, 2 for 24, 28, 36 bits, then the prefix), the file (2 bits) and
    // the offset (24 bits). Ordered as numbers, the blocks of one key stand in the order
    // the files and their records were read.
    using Assignment = std::uint64_t;

    void load();
    bool loadFile(const QString& path, std::uint32_t file);
    QString organisation(Assignment assignment) const;

    QString directory_;
    WarningSink onWarning_;
    bool loaded_ = false;
    // Sorted, each key once (the first file and record that named it): some 47,000 blocks
    // in 8 bytes each.
    std::vector<Assignment> assignments_;
    QStringList files_;
    // The names looked up so far, by key.
    std::unordered_map<std::uint64_t, QString> named_;
};

}  // namespace cli
