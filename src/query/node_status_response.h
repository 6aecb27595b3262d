#pragma once

// Reading a NODE STATUS RESPONSE (RFC 1002, 4.2.18) at the fixed offsets that a host's
// answer to our request has: NUM_NAMES, the name entries and the adapter address.

#include <QString>
#include <array>
#include <vector>

#include "query/name_texts.h"

namespace basNetBios {

inline constexpr int kReceiveBufferSize = 10000;
using ReceiveBuffer = std::array<char, kReceiveBufferSize>;

struct NodeStatusTable {
    std::vector<NameRow> rows;
    QString computerName;
    QString macAddress;
};

// Nothing of the datagram is checked: the caller zero-fills the buffer before receiving,
// so every byte past the datagram's end reads as zero, and no NUM_NAMES reaches past the
// buffer.
NodeStatusTable ReadNodeStatusResponse(const ReceiveBuffer& buffer);

}  // namespace basNetBios
