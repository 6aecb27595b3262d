#pragma once

// Strict decoding of a NAME QUERY RESPONSE (RFC 1002, 4.2.13 and 4.2.14): the addresses a
// host registered under a name, or that it does not have the name.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nbns/fault.h"
#include "nbns/wire.h"

namespace nbns {

// RCODE of a negative response: "format error", "server failure", "name not found",
// "unsupported request", "refused", or "rcode N".
QString NameQueryRcodeText(std::uint8_t rcode);

// One ADDR_ENTRY: NB_FLAGS and NB_ADDRESS.
struct NameQueryAddress {
    std::uint16_t flags = 0;
    std::uint32_t address = 0;

    bool group() const { return ((flags >> 8) & kGroupBit) != 0; }
    char ownerNodeType() const { return OwnerNodeType(static_cast<std::uint8_t>(flags >> 8)); }
    bool operator==(const NameQueryAddress&) const = default;
};

struct NameQueryReply {
    Fault fault = Fault::None;
    std::optional<Header> header;
    // RR_NAME decoded, when the answer record holds one.
    std::optional<std::array<std::uint8_t, kNameBytes>> nameBytes;
    std::uint8_t suffix = 0;
    ResourceRecord record;
    std::vector<NameQueryAddress> addresses;  // in the order the host gave them

    bool ok() const { return fault == Fault::None; }
    // Decoded without fault and RCODE 0: addresses holds at least one entry.
    bool positive() const { return ok() && header && header->rcode == 0; }
    // Decoded without fault and RCODE other than 0: the host does not have the name.
    bool negative() const { return ok() && header && header->rcode != 0; }
};

NameQueryReply DecodeNameQueryResponse(std::span<const std::uint8_t> datagram);

}  // namespace nbns
