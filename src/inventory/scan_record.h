#pragma once

// What a scan found, host by host, as its JSON lines (--json) hold it: the part that a
// later scan is compared with. Read from an earlier scan's file or from this scan's own
// JSON objects, so that both sides are read by the same rules. Keys this reading does
// not know are ignored, missing ones read as null.

#include <QIODevice>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace cli {

struct ScanName {
    QString name;     // without padding
    QString rawName;  // 30 hexadecimal digits; "" when the line lacks them
    int suffix = 0;
    bool group = false;
    QString state;  // "Registered", "Name Conflict", ...

    // Which name this is: by its bytes, whatever code page its text was read in, or
    // by its text where a side lacks the bytes.
    QString key(bool byRawName) const;
    // "HOST01<00> UNIQUE".
    QString display() const;
};

struct ScanHost {
    std::uint32_t address = 0;
    QString outcome;  // "answered", "no_reply", ...; "" when the line lacks it
    QString detail;
    QString computerName;
    QString workgroup;
    QString mac;
    std::vector<ScanName> names;
    int line = 0;  // in the file it was read from; 0 for this scan's own

    bool answered() const { return outcome == QLatin1StringView("answered"); }
};

using ScanHosts = std::map<std::uint32_t, ScanHost>;

// One host from a JSON object; nullopt, with *problem saying why, when the object has no
// dotted "address" or a known key holds a value of the wrong kind.
std::optional<ScanHost> ScanHostFromJson(const QJsonObject& object, QString* problem);

inline constexpr qint64 kMaxScanLineBytes = 1 << 20;

struct ScanFile {
    ScanHosts hosts;
    // "line 7: not a JSON object", one for each line left out; only the first few are
    // kept, and problemCount counts them all.
    QStringList problems;
    int problemCount = 0;
    // Why the file cannot serve as a comparison: it could not be read, or it has lines
    // and not one of them is a host. "" when it can.
    QString error;
    // Read to its end without a line (a scan that wrote nothing yet).
    bool empty = false;
};

// Whether a scan asked an address; empty for every address.
using ScanCoverage = std::function<bool(std::uint32_t)>;

// Reads JSON lines, one host each, of at most kMaxScanLineBytes before the line feed; empty
// lines are passed over. A second line for an address already read is left out. Hosts
// outside `kept` are read and dropped: they neither count as left out nor are kept.
ScanFile ReadScanFile(QIODevice& in, const ScanCoverage& kept = {});
ScanFile ReadScanFile(const QString& path, const ScanCoverage& kept = {});

}  // namespace cli
