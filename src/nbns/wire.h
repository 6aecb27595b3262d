#pragma once

// The pieces every NetBIOS name service datagram is made of: a bounded big-endian reader,
// a writer, the header and first-level name encoding. The requests and both decoders are
// built of these, and so is the window's fixed-offset reading.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "nbns/nbns.h"

namespace nbns {

// 15 name bytes and the suffix byte.
using NetBiosName = std::array<std::uint8_t, kNetBiosNameSize>;
using EncodedName = std::array<std::uint8_t, kEncodedNameLength>;

// Two letters per byte, its high half first (RFC 1001, 14.1).
constexpr EncodedName EncodeName(const NetBiosName& name) {
    EncodedName letters{};
    for (std::size_t i = 0; i < name.size(); ++i) {
        letters[2 * i] = static_cast<std::uint8_t>(kEncodingBase + (name[i] >> 4));
        letters[2 * i + 1] = static_cast<std::uint8_t>(kEncodingBase + (name[i] & 0x0F));
    }
    return letters;
}

// nullopt when a letter lies outside "A" to "P".
constexpr std::optional<NetBiosName> DecodeName(std::span<const std::uint8_t> letters) {
    if (letters.size() != static_cast<std::size_t>(kEncodedNameLength)) {
        return std::nullopt;
    }
    NetBiosName name{};
    for (std::size_t i = 0; i < name.size(); ++i) {
        const int high = letters[2 * i] - kEncodingBase;
        const int low = letters[2 * i + 1] - kEncodingBase;
        if (high < 0 || high > 15 || low < 0 || low > 15) {
            return std::nullopt;
        }
        name[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return name;
}

// Big-endian fields read one after another, never past the end: a read that does not fit
// reads zeros and takes nothing, and has() tells beforehand, so that a decoder can name
// the fault for what is missing.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::size_t left() const { return bytes_.size() - pos_; }
    // The same bytes read from `offset`, at most their end.
    Reader at(std::size_t offset) const {
        Reader other(bytes_);
        other.pos_ = std::min(offset, bytes_.size());
        return other;
    }
    bool has(std::size_t count) const { return count <= left(); }
    // Fails and leaves the position where it was when fewer than count bytes are left.
    bool skip(std::size_t count) {
        if (!has(count)) {
            return false;
        }
        pos_ += count;
        return true;
    }
    // At most count bytes: those that are left.
    std::span<const std::uint8_t> take(std::size_t count) {
        const auto part = bytes_.subspan(pos_, std::min(count, left()));
        pos_ += part.size();
        return part;
    }
    std::uint8_t u8() { return has(1) ? bytes_[pos_++] : 0; }
    std::uint16_t u16() {
        const std::uint16_t high = u8();
        return static_cast<std::uint16_t>((high << 8) | u8());
    }
    std::uint32_t u32() {
        const std::uint32_t high = u16();
        return (high << 16) | u16();
    }
    // A field that is there, or nothing (and nothing taken).
    std::optional<std::uint8_t> optionalU8() { return optional(1, &Reader::u8); }
    std::optional<std::uint16_t> optionalU16() { return optional(2, &Reader::u16); }
    std::optional<std::uint32_t> optionalU32() { return optional(4, &Reader::u32); }

private:
    template <typename T>
    std::optional<T> optional(std::size_t count, T (Reader::*read)()) {
        return has(count) ? std::optional<T>((this->*read)()) : std::nullopt;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Big-endian fields written one after another into a fixed buffer, at compile time too.
template <std::size_t Size>
class Writer {
public:
    constexpr explicit Writer(std::array<std::uint8_t, Size>& bytes) : bytes_(bytes) {}
    constexpr void u8(std::uint8_t value) { bytes_[pos_++] = value; }
    constexpr void u16(std::uint16_t value) {
        u8(static_cast<std::uint8_t>(value >> 8));
        u8(static_cast<std::uint8_t>(value & 0xFF));
    }
    template <std::size_t N>
    constexpr void bytes(const std::array<std::uint8_t, N>& part) {
        for (const std::uint8_t byte : part) {
            u8(byte);
        }
    }
    constexpr std::size_t written() const { return pos_; }

private:
    std::array<std::uint8_t, Size>& bytes_;
    std::size_t pos_ = 0;
};

// The 12-byte header (RFC 1002, 4.2.1.1), every field by its name.
struct Header {
    std::uint16_t transactionId = 0;
    bool response = false;
    std::uint8_t opcode = 0;
    bool authoritative = false;       // AA
    bool truncated = false;           // TC
    bool recursionDesired = false;    // RD
    bool recursionAvailable = false;  // RA
    bool broadcast = false;           // B
    std::uint8_t rcode = 0;
    std::uint16_t qdCount = 0;
    std::uint16_t anCount = 0;
    std::uint16_t nsCount = 0;
    std::uint16_t arCount = 0;

    // R | OPCODE | NM_FLAGS | RCODE as one word.
    constexpr std::uint16_t flagsWord() const {
        const auto bit = [](bool set, std::uint16_t mask) { return set ? mask : std::uint16_t{0}; };
        return static_cast<std::uint16_t>(
            bit(response, kResponseBit) | ((opcode << kOpcodeShift) & kOpcodeMask) |
            bit(authoritative, kFlagAuthoritative) | bit(truncated, kFlagTruncated) |
            bit(recursionDesired, kFlagRecursionDesired) |
            bit(recursionAvailable, kFlagRecursionAvailable) | bit(broadcast, kFlagBroadcast) |
            (rcode & kRcodeMask));
    }
};

// The caller has checked that the header is there.
Header ReadHeader(Reader& in);

template <std::size_t Size>
constexpr void WriteHeader(Writer<Size>& out, const Header& h) {
    out.u16(h.transactionId);
    out.u16(h.flagsWord());
    out.u16(h.qdCount);
    out.u16(h.anCount);
    out.u16(h.nsCount);
    out.u16(h.arCount);
}

// RR_TYPE, RR_CLASS, TTL and RDLENGTH of a resource record.
struct ResourceRecord {
    std::uint16_t type = 0;
    std::uint16_t rrClass = 0;
    std::uint32_t ttl = 0;
    std::uint16_t rdLength = 0;
};

// The caller has checked that its kRecordFixedSize bytes are there.
ResourceRecord ReadResourceRecord(Reader& in);

}  // namespace nbns

namespace nbns {

enum class Fault;

// The header of a response to a query: ShortHeader, NotResponse or WrongOpcode when it is
// not one, else Fault::None; *header holds what was there.
Fault ReadResponseHeader(Reader& in, std::optional<Header>* header);

// A domain name as RFC 1035 (3.1, 4.1.4) lays it out: labels up to the root label, or up
// to a label string pointer that leads, within the datagram, to the rest of the name.
struct WireName {
    // TruncatedName, NamePointerPastEnd, ReservedLabel, NamePointerLoop or NameTooLong.
    Fault fault{};
    // Reached, wholly or in part, through a label string pointer.
    bool pointer = false;
    // The first label in first-level encoding, decoded: none when it is not 32 letters
    // "A" to "P".
    std::optional<NetBiosName> netbiosName;
};

// The name at the reader's position, the reader moved past it as it stands there (its
// root label, or its first pointer). The reader must read the whole datagram, where
// pointers count from.
WireName ReadName(Reader& in);

}  // namespace nbns
