#include "nbns/nbns_reader.h"

#include "nbns/nbns.h"

namespace nbns {

basNetBios::NodeStatusHeader ReadHeader(Reader& in) {
    basNetBios::NodeStatusHeader h;
    h.transactionId = in.u16();
    const std::uint16_t word = in.u16();
    h.response = (word & kResponseBit) != 0;
    h.opcode = static_cast<std::uint8_t>((word & kOpcodeMask) >> kOpcodeShift);
    h.authoritative = (word & kFlagAuthoritative) != 0;
    h.truncated = (word & kFlagTruncated) != 0;
    h.recursionDesired = (word & kFlagRecursionDesired) != 0;
    h.recursionAvailable = (word & kFlagRecursionAvailable) != 0;
    h.broadcast = (word & kFlagBroadcast) != 0;
    h.rcode = static_cast<std::uint8_t>(word & kRcodeMask);
    h.qdCount = in.u16();
    h.anCount = in.u16();
    h.nsCount = in.u16();
    h.arCount = in.u16();
    return h;
}

}  // namespace nbns
