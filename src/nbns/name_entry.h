#pragma once

// How one NODE STATUS name entry (15 name bytes, the suffix byte, NAME_FLAGS) is shown:
// the rules that the window's list and the command-line tool share.

#include <QString>
#include <cstdint>
#include <span>

namespace basNetBios {

// Bytes as two uppercase hexadecimal digits each, "-" between neighbours: 0F-A0.
QString BytesToHex(std::span<const std::uint8_t> bytes);

// The 15 name bytes with every byte below 0x20 shown as ".", decoded as code page 932;
// trailing spaces stay.
QString NameText(std::span<const std::uint8_t, 15> nameBytes);
// "<" two hexadecimal digits ">".
QString SuffixText(std::uint8_t suffix);
// "GROUP" or "UNIQUE" from the first NAME_FLAGS byte.
QString TypeText(std::uint8_t flagByte);
// "DeRegistering", "Name Conflict", "Registered", "Permanent Name" (the last set bit of
// these, in this order, wins) or "".
QString StateText(std::uint8_t flagByte);

struct NameRow {
    QString name;
    QString suffix;
    QString type;
    QString state;
    bool operator==(const NameRow&) const = default;
};

// One 18-byte entry as a row of the name list.
NameRow DecodeEntry(std::span<const std::uint8_t, 18> entry);

// A "<00>" UNIQUE name that does not start with "IS~" names the computer; the name
// without its surrounding spaces is the computer name.
bool NamesComputer(const NameRow& row);
QString ComputerNameOf(const NameRow& row);

}  // namespace basNetBios
