// Any datagram through the strict decoder: it must stay inside the datagram, and what it
// reports must agree with itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "nbns/node_status_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nbns::NodeStatusReply reply =
        nbns::DecodeNodeStatus(std::span<const std::uint8_t>(data, size));
    const std::size_t claimed = reply.record ? reply.record->numNames.value_or(0) : 0;
    // An answer lists every name it claims; its statistics are whole, or cut short and
    // said so in the note. What the names mean points at names it has, of their types.
    const auto listed = [&reply](std::size_t i) { return i < reply.names.size(); };
    const bool consistent =
        reply.names.size() <= claimed &&
        (!reply.ok() ||
         (reply.names.size() == claimed && (reply.statistics || !reply.note.isEmpty()))) &&
        (!reply.computerName ||
         (listed(*reply.computerName) && reply.computer()->namesComputer())) &&
        std::all_of(reply.aliases.begin(), reply.aliases.end(), listed) &&
        (!reply.workgroup || listed(*reply.workgroup)) && (!reply.user || listed(*reply.user)) &&
        (reply.ok() || !nbns::FaultText(reply.fault).isEmpty());
    if (!consistent) {
        __builtin_trap();
    }
    return 0;
}
