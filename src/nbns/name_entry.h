#pragma once

// One name of a NODE STATUS name table as it came off the wire: 15 name bytes, the suffix
// byte and NAME_FLAGS. What the bytes look like is for whoever shows them to decide.

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <span>

#include "nbns/nbns.h"

namespace nbns {

// The state a name is shown in, from its NAME_FLAGS: of deregistering, conflict, active
// and permanent, the last one set in this order.
enum class NameState { None, Deregistering, Conflict, Registered, Permanent };

struct NameEntry {
    std::array<std::uint8_t, kNameBytes> rawName{};
    std::uint8_t suffix = 0;
    std::uint16_t flags = 0;  // NAME_FLAGS, both bytes

    // One 18-byte entry of the name table.
    static NameEntry FromWire(std::span<const std::uint8_t, kEntrySize> entry);

    std::uint8_t flagByte() const { return static_cast<std::uint8_t>(flags >> 8); }
    bool group() const { return (flagByte() & kGroupBit) != 0; }
    char ownerNodeType() const { return OwnerNodeType(flagByte()); }              // B, P, M or H
    bool deregistering() const { return (flagByte() & kDeregisteringBit) != 0; }  // DRG
    bool conflict() const { return (flagByte() & kConflictBit) != 0; }            // CNF
    bool active() const { return (flagByte() & kActiveBit) != 0; }                // ACT
    bool permanent() const { return (flagByte() & kPermanentBit) != 0; }          // PRM
    NameState state() const;

    // The name bytes without what pads them: spaces at the start, spaces and NUL bytes at
    // the end (a sender that writes the name as a C string pads it with NULs; nmblookup and
    // nbtscan show such a name without them).
    std::span<const std::uint8_t> trimmed() const;
    // A <00> UNIQUE name that does not start with "IS~" (IIS's own) is a name of the
    // computer: its computer name or an alias.
    bool namesComputer() const;

    bool operator==(const NameEntry&) const = default;
};

// Bytes as two uppercase hexadecimal digits each, `separator` between neighbours when
// it is not NUL: 0F-A0, 0FA0.
QString BytesToHex(std::span<const std::uint8_t> bytes, char separator = '-');

// The text without U+0020 at either end, the spaces that pad a name. Only spaces: other
// characters that QString::trimmed would take for white space belong to the text.
QString TrimSpaces(QStringView text);

// A decoded name without what pads it, as trimmed() takes it off the bytes: U+0020 at the
// start, U+0020 and U+0000 at the end. Each of those bytes is one character in every code
// page read here, and none of them continues a multibyte character.
QString TrimName(QStringView text);
// The same, as a view of `text`.
QStringView TrimNameView(QStringView text);

}  // namespace nbns
