#pragma once

// Strict decoding of a NODE STATUS RESPONSE (RFC 1002, 4.2.18) for the command-line tool:
// every field by its RFC 1002 name, each read only where the datagram holds it. Unlike
// the window's reading, nothing past the datagram is invented; a reply that breaks the
// format names the first fault and keeps what was decoded before it.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nbns/fault.h"
#include "nbns/name_entry.h"
#include "nbns/wire.h"

namespace nbns {

// The answer record's fields, each one only when the datagram held it and the decoder
// got as far as reading it.
struct NodeStatusRecord {
    std::optional<std::uint16_t> type;
    std::optional<std::uint16_t> rrClass;
    std::optional<std::uint32_t> ttl;
    std::optional<std::uint16_t> rdLength;
    std::optional<std::uint8_t> numNames;
};

using MacAddress = std::array<std::uint8_t, kMacSize>;

// RFC 1002 STATISTICS, each field by its name.
struct NodeStatistics {
    MacAddress unitId{};
    std::uint8_t jumpers = 0;
    std::uint8_t testResult = 0;
    std::uint16_t versionNumber = 0;
    std::uint16_t periodOfStatistics = 0;
    std::uint16_t numberOfCrcs = 0;
    std::uint16_t numberAlignmentErrors = 0;
    std::uint16_t numberOfCollisions = 0;
    std::uint16_t numberSendAborts = 0;
    std::uint32_t numberGoodSends = 0;
    std::uint32_t numberGoodReceives = 0;
    std::uint16_t numberRetransmits = 0;
    std::uint16_t numberNoResourceConditions = 0;
    std::uint16_t numberFreeCommandBlocks = 0;
    std::uint16_t totalNumberCommandBlocks = 0;
    std::uint16_t maxTotalNumberCommandBlocks = 0;
    std::uint16_t numberPendingSessions = 0;
    std::uint16_t maxNumberOfPendingSessions = 0;
    std::uint16_t maxTotalSessionsPossible = 0;
    std::uint16_t sessionDataPacketSize = 0;
};

struct NodeStatusReply {
    Fault fault = Fault::None;
    std::optional<Header> header;
    std::optional<NodeStatusRecord> record;
    std::vector<NameEntry> names;
    // The adapter address; none when the reply lacks it or reports all zeros (nmbd never
    // reports one).
    std::optional<MacAddress> mac;
    std::optional<NodeStatistics> statistics;
    // What the names mean, as indices into names: the first name that namesComputer() is
    // the computer's, further ones with other bytes are its aliases (nmbd's "netbios
    // aliases", a cluster's virtual names); the first <00> GROUP name is the workgroup; the
    // first <03> UNIQUE name that no <00> UNIQUE name shares is a logged-on user.
    std::optional<std::size_t> computerName;
    std::vector<std::size_t> aliases;
    std::optional<std::size_t> workgroup;
    std::optional<std::size_t> user;
    // Where the reply departs from RFC 1002's shape, one short phrase each, joined by
    // "; ": what it lacks or over-claims, in numbers ("statistics cut short: 6 of 46
    // bytes"), and what is accepted although RFC 1002 has it otherwise ("ANCOUNT is 2",
    // "RR_NAME is a label pointer"); "" when nothing is amiss. An answer may carry one.
    QString note;

    bool ok() const { return fault == Fault::None; }
    const NameEntry* computer() const { return computerName ? &names[*computerName] : nullptr; }
    // The computer name or one of its aliases, by its trimmed bytes.
    bool isMachineName(const NameEntry& name) const;
};

NodeStatusReply DecodeNodeStatus(std::span<const std::uint8_t> datagram);

}  // namespace nbns
