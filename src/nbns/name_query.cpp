#include "nbns/name_query.h"

#include <algorithm>
#include <iterator>

namespace nbns {

namespace {

// RR_NAME: a 32-letter label of letters A to P, then scope labels up to the root label,
// 255 bytes at most. A label string pointer has nothing to point to in a response without
// a question, so it does not pass.
Fault readName(Reader& in, NameQueryReply& reply) {
    if (!in.has(1)) {
        return Fault::TruncatedName;
    }
    if (in.u8() != kEncodedNameLength) {
        return Fault::BadName;
    }
    if (!in.has(kEncodedNameLength)) {
        return Fault::TruncatedName;
    }
    const std::optional<NetBiosName> decoded = DecodeName(in.take(kEncodedNameLength));
    if (!decoded) {
        return Fault::BadName;
    }
    std::size_t nameLength = 1 + kEncodedNameLength;
    for (;;) {
        if (!in.has(1)) {
            return Fault::TruncatedName;
        }
        const std::uint8_t length = in.u8();
        ++nameLength;
        if (length == 0) {
            break;
        }
        if ((length & kLabelPointerBits) != 0 || nameLength + length > 255) {
            return Fault::BadName;
        }
        if (!in.skip(length)) {
            return Fault::TruncatedName;
        }
        nameLength += length;
    }
    reply.nameBytes.emplace();
    std::copy_n(decoded->begin(), kNameBytes, reply.nameBytes->begin());
    reply.suffix = (*decoded)[kNameBytes];
    return Fault::None;
}

Fault decode(Reader& in, NameQueryReply& reply) {
    if (const Fault fault = ReadResponseHeader(in, &reply.header); fault != Fault::None) {
        return fault;
    }
    const bool negative = reply.header->rcode != 0;
    if (reply.header->anCount == 0) {
        // A negative response says all it has to say in its header.
        return negative ? Fault::None : Fault::NoAnswer;
    }
    if (const Fault fault = readName(in, reply); fault != Fault::None) {
        return fault;
    }
    if (!in.has(kRecordFixedSize)) {
        return Fault::ShortRecord;
    }
    const ResourceRecord& r = reply.record = ReadResourceRecord(in);
    if (r.type != kTypeNb && !(negative && r.type == kTypeNull)) {
        return Fault::NotNb;
    }
    if (r.rrClass != kClassIn) {
        return Fault::WrongClass;
    }
    if (!in.has(r.rdLength)) {
        return Fault::RdataBeyondData;
    }
    if (negative) {
        return Fault::None;
    }
    if (r.rdLength == 0 || r.rdLength % kAddrEntrySize != 0) {
        return Fault::BadRdLength;
    }
    for (int i = 0; i < r.rdLength / kAddrEntrySize; ++i) {
        NameQueryAddress& entry = reply.addresses.emplace_back();
        entry.flags = in.u16();
        entry.address = in.u32();
    }
    return Fault::None;
}

}  // namespace

NameQueryReply DecodeNameQueryResponse(std::span<const std::uint8_t> datagram) {
    NameQueryReply reply;
    Reader in(datagram);
    reply.fault = decode(in, reply);
    return reply;
}

QString NameQueryRcodeText(std::uint8_t rcode) {
    static constexpr const char* kTexts[] = {
        "", "format error", "server failure", "name not found", "unsupported request", "refused"};
    if (rcode > 0 && rcode < std::size(kTexts)) {
        return QLatin1StringView(kTexts[rcode]);
    }
    return QStringLiteral("rcode %1").arg(rcode);
}

}  // namespace nbns
