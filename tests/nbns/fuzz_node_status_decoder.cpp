// Any datagram through the strict decoder: it must stay inside the datagram, and what it
// reports must agree with itself.

#include <cstddef>
#include <cstdint>
#include <span>

#include "nbns/node_status_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const basNetBios::NodeStatusReply reply =
        basNetBios::DecodeNodeStatus(std::span<const std::uint8_t>(data, size));
    const std::size_t claimed = reply.record ? reply.record->numNames : 0;
    // An answer lists every name it claims; its statistics are whole, or cut short and
    // said so in the note.
    const bool consistent = reply.names.size() <= claimed &&
                            (!reply.ok() || (reply.names.size() == claimed &&
                                             (reply.statistics || !reply.note.isEmpty()))) &&
                            (reply.macAddress.isEmpty() || reply.macAddress.size() == 12) &&
                            (reply.ok() || !basNetBios::DecodeFaultText(reply.fault).isEmpty());
    if (!consistent) {
        __builtin_trap();
    }
    return 0;
}
