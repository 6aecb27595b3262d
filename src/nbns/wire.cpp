#include "nbns/wire.h"

#include "nbns/fault.h"

namespace nbns {

Header ReadHeader(Reader& in) {
    Header h;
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

ResourceRecord ReadResourceRecord(Reader& in) {
    ResourceRecord r;
    r.type = in.u16();
    r.rrClass = in.u16();
    r.ttl = in.u32();
    r.rdLength = in.u16();
    return r;
}

Fault ReadResponseHeader(Reader& in, std::optional<Header>* header) {
    if (!in.has(kHeaderSize)) {
        return Fault::ShortHeader;
    }
    const Header& h = header->emplace(ReadHeader(in));
    if (!h.response) {
        return Fault::NotResponse;
    }
    return h.opcode != kOpcodeQuery ? Fault::WrongOpcode : Fault::None;
}

}  // namespace nbns
