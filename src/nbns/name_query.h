#pragma once

// NAME QUERY messages (RFC 1002, 4.2.12 to 4.2.14): the request that asks one host for
// the addresses it registered under a name, the broadcast form for the wildcard name that
// every node on a subnet answers, and a strict decoding of the response. Header fields are
// read as for a node status reply.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nbns/node_status_decoder.h"

namespace cli {

inline constexpr std::uint16_t kTypeNb = 0x0020;
inline constexpr std::uint16_t kTypeNull = 0x000A;
inline constexpr int kNameQuerySize = 50;

using NameQueryBytes = std::array<std::uint8_t, kNameQuerySize>;

// A unicast query to the host itself (no B, no RD: the host answers from its own names,
// as nmblookup -U asks). nameBytes are the 15 bytes as a node status reply carries them,
// padded with spaces, so no code page is involved.
NameQueryBytes NameQueryRequest(std::uint16_t transactionId,
                                std::span<const std::uint8_t, 15> nameBytes, std::uint8_t suffix);

// A query for a name held anywhere: to a name server with RD set, so that a WINS server
// answers from the names registered with it (nmblookup -R -U), and a host that is none
// from its own; or, with `broadcast`, to a subnet's broadcast address with B and RD, as
// nmblookup sends it, for every node that holds the name to answer.
NameQueryBytes NameServerQueryRequest(std::uint16_t transactionId,
                                      std::span<const std::uint8_t, 15> nameBytes,
                                      std::uint8_t suffix, bool broadcast);

// The broadcast query for the wildcard "*" (15 zero bytes after it, suffix 0x00), with B
// and RD set as nmblookup sends it: every NetBIOS node that hears it answers.
NameQueryBytes WildcardNameQueryRequest(std::uint16_t transactionId);

enum class NameQueryFault {
    None,
    ShortHeader,      // fewer than 12 bytes
    NotResponse,      // R bit clear
    WrongOpcode,      // OPCODE other than query
    NoAnswer,         // a positive response with ANCOUNT 0
    TruncatedName,    // RR_NAME runs past the datagram
    BadName,          // RR_NAME not a 32-letter encoded NetBIOS name (with any scope)
    ShortRecord,      // RR_TYPE, RR_CLASS, TTL or RDLENGTH missing
    WrongType,        // RR_TYPE not NB (nor NULL in a negative response)
    WrongClass,       // RR_CLASS not IN
    RdataBeyondData,  // RDLENGTH reaches past the datagram
    BadRdLength,      // a positive response whose RDLENGTH is not a whole number of entries
};

// A stable identifier ("bad_rdlength") and a short English phrase ("" for None).
QString NameQueryFaultKey(NameQueryFault fault);
QString NameQueryFaultText(NameQueryFault fault);

// RCODE of a negative response: "format error", "server failure", "name not found",
// "unsupported request", "refused", or "rcode N".
QString NameQueryRcodeText(std::uint8_t rcode);

// One ADDR_ENTRY: NB_FLAGS and NB_ADDRESS.
struct NameQueryAddress {
    std::uint16_t flags = 0;
    bool group = false;
    char ownerNodeType = 'B';  // B, P, M or H
    std::uint32_t address = 0;
    bool operator==(const NameQueryAddress&) const = default;
};

struct NameQueryReply {
    NameQueryFault fault = NameQueryFault::None;
    std::optional<basNetBios::NodeStatusHeader> header;
    // RR_NAME decoded, when the answer record holds one.
    std::optional<std::array<std::uint8_t, 15>> nameBytes;
    std::uint8_t suffix = 0;
    std::uint16_t type = 0;
    std::uint16_t rrClass = 0;
    std::uint32_t ttl = 0;
    std::uint16_t rdLength = 0;
    std::vector<NameQueryAddress> addresses;  // in the order the host gave them

    bool ok() const { return fault == NameQueryFault::None; }
    // Decoded without fault and RCODE 0: addresses holds at least one entry.
    bool positive() const { return ok() && header && header->rcode == 0; }
    // Decoded without fault and RCODE other than 0: the host does not have the name.
    bool negative() const { return ok() && header && header->rcode != 0; }
};

NameQueryReply DecodeNameQueryResponse(std::span<const std::uint8_t> datagram);

}  // namespace cli
