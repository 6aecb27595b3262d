#pragma once

// The NODE STATUS REQUEST (RFC 1002, 4.2.17) that every query sends: the wildcard name
// "*" asked for its name table, as a broadcast query with transaction id 12345.

#include <array>
#include <cstdint>

namespace basNetBios {

inline constexpr std::uint16_t kRequestTransactionId = 12345;
inline constexpr int kRequestSize = 50;

using NodeStatusRequestBytes = std::array<std::uint8_t, kRequestSize>;

// The same 50 bytes for every query and every target.
const NodeStatusRequestBytes& NodeStatusRequest();

}  // namespace basNetBios
