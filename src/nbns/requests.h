#pragma once

// The requests norvex sends, each a header and one question (RFC 1002, 4.2.12 and 4.2.17):
// QUESTION_NAME as one encoded label without scope, QUESTION_TYPE, QUESTION_CLASS IN.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "nbns/nbns.h"
#include "nbns/wire.h"

namespace nbns {

using RequestBytes = std::array<std::uint8_t, kRequestSize>;

// The wildcard name "*" and 15 zero bytes.
inline constexpr NetBiosName kWildcardName{'*'};

constexpr RequestBytes QuestionRequest(const Header& header, const NetBiosName& name,
                                       std::uint16_t questionType) {
    RequestBytes bytes{};
    Writer out(bytes);
    WriteHeader(out, header);
    out.u8(kEncodedNameLength);
    out.bytes(EncodeName(name));
    out.u8(0);  // root label
    out.u16(questionType);
    out.u16(kClassIn);
    return bytes;
}

// NODE STATUS REQUEST for the wildcard name, as a broadcast query: the name table of
// whichever node receives it.
constexpr RequestBytes NodeStatusRequest(std::uint16_t transactionId) {
    return QuestionRequest({.transactionId = transactionId, .broadcast = true, .qdCount = 1},
                           kWildcardName, kTypeNbstat);
}

// A unicast NAME QUERY to the host itself (no B, no RD: the host answers from its own
// names, as nmblookup -U asks). nameBytes are the 15 bytes as a node status reply carries
// them, padded with spaces, so no code page is involved.
constexpr RequestBytes NameQueryRequest(std::uint16_t transactionId,
                                        std::span<const std::uint8_t, 15> nameBytes,
                                        std::uint8_t suffix) {
    NetBiosName name{};
    std::copy(nameBytes.begin(), nameBytes.end(), name.begin());
    name[kNameBytes] = suffix;
    return QuestionRequest({.transactionId = transactionId, .qdCount = 1}, name, kTypeNb);
}

// A NAME QUERY for a name held anywhere: to a name server with RD set, so that a WINS
// server answers from the names registered with it (nmblookup -R -U), and a host that is
// none from its own; or, with `broadcast`, to a subnet's broadcast address with B and RD,
// as nmblookup sends it, for every node that holds the name to answer.
constexpr RequestBytes NameServerQueryRequest(std::uint16_t transactionId,
                                              std::span<const std::uint8_t, 15> nameBytes,
                                              std::uint8_t suffix, bool broadcast) {
    NetBiosName name{};
    std::copy(nameBytes.begin(), nameBytes.end(), name.begin());
    name[kNameBytes] = suffix;
    return QuestionRequest({.transactionId = transactionId,
                            .recursionDesired = true,
                            .broadcast = broadcast,
                            .qdCount = 1},
                           name, kTypeNb);
}

// The broadcast NAME QUERY for the wildcard name, with B and RD set as nmblookup sends
// it: every NetBIOS node that hears it answers.
constexpr RequestBytes WildcardNameQueryRequest(std::uint16_t transactionId) {
    return QuestionRequest(
        {.transactionId = transactionId, .recursionDesired = true, .broadcast = true, .qdCount = 1},
        kWildcardName, kTypeNb);
}

}  // namespace nbns
