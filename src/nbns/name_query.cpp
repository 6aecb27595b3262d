#include "nbns/name_query.h"

#include <algorithm>
#include <iterator>

#include "nbns/nbns.h"
#include "nbns/nbns_reader.h"

namespace cli {

namespace {

constexpr int kEncodedNameLength = 32;  // 16 bytes, two letters each
constexpr int kAddrEntrySize = 6;
constexpr std::uint8_t kEncodingBase = 'A';
constexpr std::uint16_t kUnicastFlags = 0;
constexpr std::uint16_t kBroadcastFlags = nbns::kFlagBroadcast | nbns::kFlagRecursionDesired;

void putWord(NameQueryBytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Header, QUESTION_NAME as one 32-letter label (no scope), QUESTION_TYPE NB, class IN.
NameQueryBytes buildQuery(std::uint16_t transactionId, std::uint16_t flags,
                          std::span<const std::uint8_t, 16> name) {
    NameQueryBytes bytes{};
    putWord(bytes, 0, transactionId);
    putWord(bytes, 2, flags);
    putWord(bytes, 4, 1);  // QDCOUNT
    std::size_t pos = nbns::kHeaderSize;
    bytes[pos++] = kEncodedNameLength;
    for (const std::uint8_t byte : name) {
        bytes[pos++] = static_cast<std::uint8_t>(kEncodingBase + (byte >> 4));
        bytes[pos++] = static_cast<std::uint8_t>(kEncodingBase + (byte & 0x0F));
    }
    bytes[pos++] = 0;  // root label
    putWord(bytes, pos, kTypeNb);
    putWord(bytes, pos + 2, nbns::kClassIn);
    return bytes;
}

// RR_NAME: a 32-letter label of letters A to P, then scope labels up to the root label,
// 255 bytes at most. A label string pointer has nothing to point to in a response without
// a question, so it does not pass.
NameQueryFault readName(nbns::Reader& in, NameQueryReply& reply) {
    if (in.left() < 1) {
        return NameQueryFault::TruncatedName;
    }
    if (in.u8() != kEncodedNameLength) {
        return NameQueryFault::BadName;
    }
    if (in.left() < kEncodedNameLength) {
        return NameQueryFault::TruncatedName;
    }
    std::array<std::uint8_t, 16> decoded{};
    const auto letters = in.take(kEncodedNameLength);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const int high = letters[2 * i] - kEncodingBase;
        const int low = letters[2 * i + 1] - kEncodingBase;
        if (high < 0 || high > 15 || low < 0 || low > 15) {
            return NameQueryFault::BadName;
        }
        decoded[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    std::size_t nameLength = 1 + kEncodedNameLength;
    for (;;) {
        if (in.left() < 1) {
            return NameQueryFault::TruncatedName;
        }
        const std::uint8_t length = in.u8();
        ++nameLength;
        if (length == 0) {
            break;
        }
        if ((length & nbns::kLabelPointerBits) != 0 || nameLength + length > 255) {
            return NameQueryFault::BadName;
        }
        if (in.left() < length) {
            return NameQueryFault::TruncatedName;
        }
        in.take(length);
        nameLength += length;
    }
    reply.nameBytes.emplace();
    std::copy_n(decoded.begin(), nbns::kNameBytes, reply.nameBytes->begin());
    reply.suffix = decoded[nbns::kNameBytes];
    return NameQueryFault::None;
}

NameQueryAddress readAddress(nbns::Reader& in) {
    NameQueryAddress entry;
    entry.flags = in.u16();
    const auto flagByte = static_cast<std::uint8_t>(entry.flags >> 8);
    entry.group = (flagByte & nbns::kGroupBit) != 0;
    static constexpr char kNodeTypes[] = {'B', 'P', 'M', 'H'};
    entry.ownerNodeType =
        kNodeTypes[(flagByte & nbns::kOwnerNodeTypeMask) >> nbns::kOwnerNodeTypeShift];
    entry.address = in.u32();
    return entry;
}

NameQueryFault decode(nbns::Reader& in, NameQueryReply& reply) {
    if (in.left() < nbns::kHeaderSize) {
        return NameQueryFault::ShortHeader;
    }
    reply.header = nbns::ReadHeader(in);
    const basNetBios::NodeStatusHeader& h = *reply.header;
    if (!h.response) {
        return NameQueryFault::NotResponse;
    }
    if (h.opcode != nbns::kOpcodeQuery) {
        return NameQueryFault::WrongOpcode;
    }
    const bool negative = h.rcode != 0;
    if (h.anCount == 0) {
        // A negative response says all it has to say in its header.
        return negative ? NameQueryFault::None : NameQueryFault::NoAnswer;
    }
    if (const NameQueryFault fault = readName(in, reply); fault != NameQueryFault::None) {
        return fault;
    }
    if (in.left() < nbns::kRecordFixedSize) {
        return NameQueryFault::ShortRecord;
    }
    reply.type = in.u16();
    reply.rrClass = in.u16();
    reply.ttl = in.u32();
    reply.rdLength = in.u16();
    if (reply.type != kTypeNb && !(negative && reply.type == kTypeNull)) {
        return NameQueryFault::WrongType;
    }
    if (reply.rrClass != nbns::kClassIn) {
        return NameQueryFault::WrongClass;
    }
    if (reply.rdLength > in.left()) {
        return NameQueryFault::RdataBeyondData;
    }
    if (negative) {
        return NameQueryFault::None;
    }
    if (reply.rdLength == 0 || reply.rdLength % kAddrEntrySize != 0) {
        return NameQueryFault::BadRdLength;
    }
    for (int i = 0; i < reply.rdLength / kAddrEntrySize; ++i) {
        reply.addresses.push_back(readAddress(in));
    }
    return NameQueryFault::None;
}

struct FaultName {
    const char* key;
    const char* text;
};

// In the order of NameQueryFault.
constexpr FaultName kFaultNames[] = {
    {"", ""},
    {"short_header", "header shorter than 12 bytes"},
    {"not_response", "not a response"},
    {"wrong_opcode", "opcode is not query"},
    {"no_answer", "no answer record"},
    {"truncated_name", "answer name cut short"},
    {"bad_name", "answer name is not an encoded NetBIOS name"},
    {"short_record", "answer record cut short"},
    {"wrong_type", "record type is not NB"},
    {"wrong_class", "record class is not IN"},
    {"rdata_beyond_data", "RDLENGTH reaches past the datagram"},
    {"bad_rdlength", "RDLENGTH is not a whole number of address entries"},
};
static_assert(std::size(kFaultNames) == static_cast<std::size_t>(NameQueryFault::BadRdLength) + 1);

}  // namespace

namespace {

std::array<std::uint8_t, 16> nameWithSuffix(std::span<const std::uint8_t, 15> nameBytes,
                                            std::uint8_t suffix) {
    std::array<std::uint8_t, 16> name{};
    std::copy(nameBytes.begin(), nameBytes.end(), name.begin());
    name[nbns::kNameBytes] = suffix;
    return name;
}

}  // namespace

NameQueryBytes NameQueryRequest(std::uint16_t transactionId,
                                std::span<const std::uint8_t, 15> nameBytes, std::uint8_t suffix) {
    return buildQuery(transactionId, kUnicastFlags, nameWithSuffix(nameBytes, suffix));
}

NameQueryBytes NameServerQueryRequest(std::uint16_t transactionId,
                                      std::span<const std::uint8_t, 15> nameBytes,
                                      std::uint8_t suffix, bool broadcast) {
    return buildQuery(transactionId, broadcast ? kBroadcastFlags : nbns::kFlagRecursionDesired,
                      nameWithSuffix(nameBytes, suffix));
}

NameQueryBytes WildcardNameQueryRequest(std::uint16_t transactionId) {
    std::array<std::uint8_t, 16> name{};
    name[0] = '*';
    return buildQuery(transactionId, kBroadcastFlags, name);
}

NameQueryReply DecodeNameQueryResponse(std::span<const std::uint8_t> datagram) {
    NameQueryReply reply;
    nbns::Reader in(datagram);
    reply.fault = decode(in, reply);
    return reply;
}

QString NameQueryFaultKey(NameQueryFault fault) {
    return QLatin1StringView(kFaultNames[static_cast<std::size_t>(fault)].key);
}

QString NameQueryFaultText(NameQueryFault fault) {
    return QLatin1StringView(kFaultNames[static_cast<std::size_t>(fault)].text);
}

QString NameQueryRcodeText(std::uint8_t rcode) {
    static constexpr const char* kTexts[] = {
        "", "format error", "server failure", "name not found", "unsupported request", "refused"};
    if (rcode > 0 && rcode < std::size(kTexts)) {
        return QLatin1StringView(kTexts[rcode]);
    }
    return QStringLiteral("rcode %1").arg(rcode);
}

}  // namespace cli
