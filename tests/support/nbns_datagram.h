#pragma once

// NBNS datagrams for the tests: NODE STATUS RESPONSEs field by field, answers to NAME
// QUERY requests, and the pieces tests put hand-written datagrams together from.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace nbns_test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

inline void put32(Bytes& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value >> 16));
    put16(out, static_cast<std::uint16_t>(value));
}

struct Head {
    std::uint16_t transactionId = 0x3039;
    std::uint16_t word = 0x8400;  // R, OPCODE 0, AA, RCODE 0
    std::uint16_t anCount = 1;
    std::uint16_t type = 0x0021;  // NBSTAT
    std::uint16_t rrClass = 0x0001;
    std::uint32_t ttl = 0;
    // What RDLENGTH says; without it, the length of the RDATA that follows.
    std::optional<std::uint16_t> rdLength = std::nullopt;
};

// Header, RR_NAME (the 34-byte wildcard), RR_TYPE, RR_CLASS, TTL; RDLENGTH follows.
inline Bytes headBytes(const Head& h) {
    Bytes out;
    put16(out, h.transactionId);
    put16(out, h.word);
    put16(out, 0);  // QDCOUNT
    put16(out, h.anCount);
    put16(out, 0);  // NSCOUNT
    put16(out, 0);  // ARCOUNT
    out.push_back(0x20);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), 30, 'A');
    out.push_back(0x00);
    put16(out, h.type);
    put16(out, h.rrClass);
    put32(out, h.ttl);
    return out;
}

// One entry: the name padded with spaces to 15 bytes, the suffix, NAME_FLAGS.
inline Bytes entry(std::string_view name, std::uint8_t suffix, std::uint16_t flags) {
    Bytes out(name.begin(), name.end());
    out.resize(15, ' ');
    out.push_back(suffix);
    put16(out, flags);
    return out;
}

// STATISTICS: the adapter address (UNIT_ID), then 40 bytes of zero counters.
inline Bytes statistics(Bytes unitId = Bytes(6, 0)) {
    unitId.resize(46, 0);
    return unitId;
}

// A whole answer whose NUM_NAMES may disagree with the entries that follow, and whose
// tail (statistics or less) may be cut short.
inline Bytes answer(const Head& h, std::uint8_t numNames, const std::vector<Bytes>& entries,
                    const Bytes& tail) {
    Bytes rdata{numNames};
    for (const Bytes& e : entries) {
        rdata.insert(rdata.end(), e.begin(), e.end());
    }
    rdata.insert(rdata.end(), tail.begin(), tail.end());
    Bytes out = headBytes(h);
    put16(out, h.rdLength.value_or(static_cast<std::uint16_t>(rdata.size())));
    out.insert(out.end(), rdata.begin(), rdata.end());
    return out;
}

// A whole answer: NUM_NAMES counts the entries given.
inline Bytes answer(const Head& h, const std::vector<Bytes>& entries, const Bytes& statistics) {
    return answer(h, static_cast<std::uint8_t>(entries.size()), entries, statistics);
}

// The bytes as a QByteArray, the datagram type of the loopback responder.
inline QByteArray datagram(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// One name a scripted target registers: its name bytes (up to 15, padded with spaces),
// the suffix and NAME_FLAGS.
struct AnswerEntry {
    QByteArray name;
    std::uint8_t suffix = 0;
    std::uint16_t flags = 0;
};

// Name bytes of a text in code page 932, as a Japanese host registers it.
inline QByteArray cp932(const QString& text) {
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

// A target's whole answer to our request, with its adapter address, as the datagram the
// window's tests script.
inline QByteArray nodeStatusAnswer(const std::vector<AnswerEntry>& entries,
                                   const Bytes& adapter = Bytes(6, 0)) {
    std::vector<Bytes> rows;
    for (const AnswerEntry& e : entries) {
        rows.push_back(entry({e.name.constData(), static_cast<std::size_t>(e.name.size())},
                             e.suffix, e.flags));
    }
    return datagram(answer({}, rows, statistics(adapter)));
}

// The positive answer to a NAME QUERY request: its header turned into a response (R, AA,
// RD, no question, one answer) and its question into the answer record, TTL 300000 s, one
// NB entry (B node, unique) per address.
inline Bytes nameQueryAnswer(const Bytes& request, const std::vector<std::uint32_t>& addresses) {
    Bytes out(request.begin(), request.begin() + 2);
    put16(out, 0x8500);
    put16(out, 0);  // QDCOUNT
    put16(out, 1);  // ANCOUNT
    put16(out, 0);
    put16(out, 0);
    out.insert(out.end(), request.begin() + 12, request.end());  // RR_NAME, NB, IN
    put32(out, 300000);
    put16(out, static_cast<std::uint16_t>(addresses.size() * 6));
    for (const std::uint32_t address : addresses) {
        put16(out, 0x0000);
        put32(out, address);
    }
    return out;
}

// Hand-written datagrams: letters as their bytes, parts in a row, a field overwritten, a
// datagram cut short.
inline Bytes ascii(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

inline Bytes patched(Bytes bytes, std::size_t offset, std::initializer_list<std::uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

inline Bytes cut(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// The 15 name bytes of a NetBIOS name: the bytes given, padded with spaces.
inline std::array<std::uint8_t, 15> padded(const Bytes& name) {
    std::array<std::uint8_t, 15> bytes;
    bytes.fill(' ');
    std::copy(name.begin(), name.end(), bytes.begin());
    return bytes;
}

// The QUESTION_TYPE of a request: 0x0020 NB for a NAME QUERY, 0x0021 NBSTAT for node status.
inline std::uint16_t questionType(const Bytes& request) {
    return static_cast<std::uint16_t>((request[46] << 8) | request[47]);
}

}  // namespace nbns_test
