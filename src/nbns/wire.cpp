#include "nbns/wire.h"

#include <utility>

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

WireName ReadName(Reader& in) {
    WireName name;
    Reader labels = in;
    bool first = true;
    // Length bytes and labels so far; with the root label at most 255 (RFC 1035, 3.1).
    std::size_t length = 0;
    // Each pointer takes two bytes, so a walk with more pointers than half the datagram
    // has met one of them twice: it would never end.
    std::size_t jumps = 0;
    const auto failed = [&name](Fault fault) {
        name.fault = fault;
        return name;
    };
    for (;;) {
        if (!labels.has(1)) {
            return failed(Fault::TruncatedName);
        }
        const std::uint8_t label = labels.u8();
        if (label == 0) {
            break;
        }
        const std::uint8_t kind = label & kLabelPointerBits;
        if (kind == kLabelPointerBits) {
            if (!labels.has(1)) {
                return failed(Fault::TruncatedName);
            }
            const std::size_t offsetHigh = static_cast<std::size_t>(label & ~kLabelPointerBits);
            const std::size_t target = (offsetHigh << 8) | labels.u8();
            if (!name.pointer) {
                in = labels;
                name.pointer = true;
            }
            if (target >= labels.size()) {
                return failed(Fault::NamePointerPastEnd);
            }
            if (++jumps > labels.size() / 2) {
                return failed(Fault::NamePointerLoop);
            }
            labels = labels.at(target);
            continue;
        }
        if (kind != 0) {
            return failed(Fault::ReservedLabel);
        }
        length += 1 + std::size_t{label};
        if (length + 1 > kMaxNameLength) {
            return failed(Fault::NameTooLong);
        }
        if (!labels.has(label)) {
            return failed(Fault::TruncatedName);
        }
        const auto letters = labels.take(label);
        if (std::exchange(first, false)) {
            name.netbiosName = DecodeName(letters);
        }
    }
    if (!name.pointer) {
        in = labels;
    }
    return name;
}

}  // namespace nbns
