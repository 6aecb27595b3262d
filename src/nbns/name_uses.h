#pragma once

// What well-known NetBIOS names are used for: by suffix, group or unique, and the form of
// the name, in Japanese and in English.

#include <cstdint>
#include <span>

#include "nbns/name_entry.h"

namespace nbns {

enum class NameForm {
    Computer,  // the computer's own name (its computer name or an alias)
    User,      // a name other than the computer's
    Domain,    // a workgroup or domain name
    Literal,   // exactly `literal`
    Prefix,    // `literal` followed by the computer name
};

struct NameUse {
    NameForm form;
    const char* literal;  // the bytes of a Literal or Prefix form, "" for the others
    std::uint8_t suffix;
    bool group;
    const char* japanese;  // UTF-8
    const char* english;
};

// Every use, in the order of the reference window's tables.
std::span<const NameUse> NameUses();

// The use that fits the name best: a name spelt out, then a prefix, then a form that fits
// whether the name is one of the computer's (machineName), then any other form of its
// suffix and kind; nullptr when no use has this suffix and kind.
const NameUse* DescribeName(const NameEntry& name, bool machineName);

}  // namespace nbns
