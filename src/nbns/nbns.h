#pragma once

// NetBIOS name service (RFC 1001/1002) constants shared by the window's query and the
// command-line tool. Field names follow RFC 1002.

#include <cstddef>
#include <cstdint>

namespace nbns {

inline constexpr std::uint16_t kPort = 137;

// Header word: R | OPCODE | NM_FLAGS | RCODE.
inline constexpr std::uint16_t kResponseBit = 0x8000;
inline constexpr std::uint16_t kOpcodeMask = 0x7800;
inline constexpr std::uint16_t kFlagAuthoritative = 0x0400;
inline constexpr std::uint16_t kFlagTruncated = 0x0200;
inline constexpr std::uint16_t kFlagRecursionDesired = 0x0100;
inline constexpr std::uint16_t kFlagRecursionAvailable = 0x0080;
inline constexpr std::uint16_t kFlagBroadcast = 0x0010;
inline constexpr std::uint16_t kRcodeMask = 0x000F;
inline constexpr int kOpcodeShift = 11;
inline constexpr std::uint8_t kOpcodeQuery = 0;

inline constexpr std::uint16_t kTypeNb = 0x0020;
inline constexpr std::uint16_t kTypeNbstat = 0x0021;
inline constexpr std::uint16_t kTypeNull = 0x000A;
inline constexpr std::uint16_t kClassIn = 0x0001;

// A NetBIOS name on the wire: 15 bytes, then the suffix byte, in first-level encoding as
// one label of 32 letters "A" to "P" (RFC 1001, 14.1).
inline constexpr int kNetBiosNameSize = 16;
inline constexpr int kEncodedNameLength = 32;
inline constexpr std::uint8_t kEncodingBase = 'A';
// A request is the header, that label with its root label, QUESTION_TYPE, QUESTION_CLASS.
inline constexpr int kRequestSize = 50;
// One NAME QUERY RESPONSE ADDR_ENTRY: NB_FLAGS and NB_ADDRESS.
inline constexpr int kAddrEntrySize = 6;

// Layout of a NODE STATUS RESPONSE whose RR_NAME is the 34-byte wildcard name.
inline constexpr int kHeaderSize = 12;
inline constexpr int kNumNamesOffset = 56;
inline constexpr int kFirstEntryOffset = 57;
inline constexpr int kEntrySize = 18;
inline constexpr int kNameBytes = 15;
inline constexpr int kMacSize = 6;
inline constexpr int kStatisticsSize = 46;
// After RR_NAME: RR_TYPE, RR_CLASS, TTL, RDLENGTH.
inline constexpr int kRecordFixedSize = 10;
// A label length byte with both top bits set starts a two-byte label string pointer; one
// of the two bits alone is a reserved label type.
inline constexpr std::uint8_t kLabelPointerBits = 0xC0;
// Of a whole name: its length bytes, labels and root label.
inline constexpr std::size_t kMaxNameLength = 255;

// First byte of NAME_FLAGS.
inline constexpr std::uint8_t kGroupBit = 0x80;
inline constexpr std::uint8_t kOwnerNodeTypeMask = 0x60;
inline constexpr std::uint8_t kDeregisteringBit = 0x10;
inline constexpr std::uint8_t kConflictBit = 0x08;
inline constexpr std::uint8_t kActiveBit = 0x04;
inline constexpr std::uint8_t kPermanentBit = 0x02;
inline constexpr int kOwnerNodeTypeShift = 5;

// B, P, M or H from the first byte of NAME_FLAGS or NB_FLAGS.
constexpr char OwnerNodeType(std::uint8_t flagByte) {
    constexpr char kNodeTypes[] = {'B', 'P', 'M', 'H'};
    return kNodeTypes[(flagByte & kOwnerNodeTypeMask) >> kOwnerNodeTypeShift];
}

}  // namespace nbns
