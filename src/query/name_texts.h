#pragma once

// How the window's list shows one NODE STATUS name entry (15 name bytes, the suffix byte,
// NAME_FLAGS).

#include <QString>
#include <cstdint>
#include <span>

#include "nbns/name_entry.h"

namespace basNetBios {

// The 15 name bytes with every byte below 0x20 shown as ".", decoded as code page 932;
// trailing spaces stay.
QString NameText(std::span<const std::uint8_t, 15> nameBytes);
// "<" two hexadecimal digits ">".
QString SuffixText(std::uint8_t suffix);
// "GROUP" or "UNIQUE".
QString TypeText(const nbns::NameEntry& name);
// "DeRegistering", "Name Conflict", "Registered", "Permanent Name" or "".
QString StateText(const nbns::NameEntry& name);

struct NameRow {
    QString name;
    QString suffix;
    QString type;
    QString state;
    bool operator==(const NameRow&) const = default;
};

// One entry as a row of the name list.
NameRow RowOf(const nbns::NameEntry& name);

}  // namespace basNetBios
