#pragma once

// The NODE STATUS REQUEST that every query of the window sends: the wildcard name "*"
// asked for its name table, as a broadcast query with transaction id 12345.

#include "nbns/requests.h"

namespace basNetBios {

inline constexpr std::uint16_t kRequestTransactionId = 12345;
inline constexpr int kRequestSize = nbns::kRequestSize;

using NodeStatusRequestBytes = nbns::RequestBytes;

// The same 50 bytes for every query and every target.
inline constexpr NodeStatusRequestBytes kNodeStatusRequest =
    nbns::NodeStatusRequest(kRequestTransactionId);

inline const NodeStatusRequestBytes& NodeStatusRequest() {
    return kNodeStatusRequest;
}

}  // namespace basNetBios
