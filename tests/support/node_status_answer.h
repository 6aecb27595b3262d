#pragma once

// A NODE STATUS RESPONSE datagram built from its name entries, for tests and tools that
// script a target's answer: the header and RR up to RDLENGTH, NUM_NAMES, the 18-byte
// entries, then the adapter address.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <array>
#include <cstdint>
#include <vector>

namespace test_support {

struct AnswerEntry {
    QByteArray name;  // up to 15 bytes, padded with spaces
    std::uint8_t suffix = 0;
    std::uint16_t flags = 0;
};

// Name bytes of a text in code page 932, as a Japanese host registers it.
inline QByteArray cp932(const QString& text) {
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

inline QByteArray nodeStatusAnswer(const std::vector<AnswerEntry>& entries,
                                   std::array<std::uint8_t, 6> adapter = {}) {
    // Header (one answer), RR_NAME "*" encoded, NBSTAT, IN, TTL 0; RDLENGTH at 54.
    QByteArray out = QByteArray::fromHex("303984000000000100000000");
    out.append('\x20');
    out.append("CK");
    out.append(QByteArray(30, 'A'));
    out.append(
        QByteArray::fromHex("00"
                            "0021"
                            "0001"
                            "00000000"
                            "0000"));
    const auto rdLength = static_cast<std::uint16_t>(1 + 18 * entries.size() + 46);
    out[54] = static_cast<char>(rdLength >> 8);
    out[55] = static_cast<char>(rdLength & 0xFF);
    out.append(static_cast<char>(entries.size()));
    for (const AnswerEntry& entry : entries) {
        QByteArray name = entry.name.left(15);
        name.append(QByteArray(15 - name.size(), ' '));
        out.append(name);
        out.append(static_cast<char>(entry.suffix));
        out.append(static_cast<char>(entry.flags >> 8));
        out.append(static_cast<char>(entry.flags & 0xFF));
    }
    for (const std::uint8_t byte : adapter) {
        out.append(static_cast<char>(byte));
    }
    out.append(QByteArray(40, '\0'));
    return out;
}

}  // namespace test_support
