#pragma once

// The names of a decoded node status reply as text, for tests whose names are ASCII and
// control bytes: each byte one character, so that what is compared is the bytes.

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

#include "nbns/node_status_decoder.h"

namespace nbns_test {

inline QString latin1(std::span<const std::uint8_t> bytes) {
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

// The 15 name bytes, padding and all.
inline QString rawOf(const nbns::NameEntry& name) {
    return latin1(name.rawName);
}

// The reply's name at `index` without its padding; "" for none.
inline QString nameOf(const nbns::NodeStatusReply& r, std::optional<std::size_t> index) {
    return index ? latin1(r.names[*index].trimmed()) : QString();
}

inline QString computerNameOf(const nbns::NodeStatusReply& r) {
    return nameOf(r, r.computerName);
}

inline QStringList aliasesOf(const nbns::NodeStatusReply& r) {
    QStringList names;
    for (const std::size_t alias : r.aliases) {
        names << nameOf(r, alias);
    }
    return names;
}

inline QString macOf(const nbns::NodeStatusReply& r) {
    return r.mac ? nbns::BytesToHex(*r.mac, '\0') : QString();
}

}  // namespace nbns_test
