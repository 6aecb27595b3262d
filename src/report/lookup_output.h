#pragma once

// What the lookups by name found (--lookup, --master, --find-spoofers), as the table,
// the one-line summary, JSON lines or CSV.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "report/output.h"
#include "scan/name_query_probes.h"

namespace cli {

// "HOST01<00>": a typed name without its padding and its suffix in hexadecimal.
QString nameWithSuffix(const QString& name, std::uint8_t suffix);

// Every address that the holders of the name gave, with its flags and who gave it.
QString lookupText(OutputFormat format, const QString& name, std::uint8_t suffix,
                   const NameLookup& found);

// A node that answered for names nobody can hold.
struct Spoofer {
    std::uint32_t address = 0;
    QStringList claimed;  // "K3F9Q...<00>", each name it answered for
    HostResult node;      // its node status, for the MAC when it answers one
};

QString spooferText(OutputFormat format, const std::vector<Spoofer>& spoofers, MacFormat mac);

}  // namespace cli
