#pragma once

// Strict decoding of a NODE STATUS RESPONSE (RFC 1002, 4.2.18) for the command-line tool:
// every field by its RFC 1002 name, each read only where the datagram holds it. Unlike
// the window's reading, nothing past the datagram is invented; a reply that breaks the
// format names the first fault and keeps what was decoded before it.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "nbns/name_entry.h"

namespace basNetBios {

enum class DecodeFault {
    None,
    ShortHeader,       // fewer than 12 bytes
    NotResponse,       // R bit clear
    WrongOpcode,       // OPCODE other than query
    NegativeResponse,  // RCODE other than 0
    NoAnswer,          // ANCOUNT 0
    TruncatedName,     // RR_NAME runs past the datagram
    ShortRecord,       // RR_TYPE .. RDLENGTH or NUM_NAMES missing
    WrongType,         // RR_TYPE not NBSTAT
    WrongClass,        // RR_CLASS not IN
    RdataBeyondData,   // RDLENGTH reaches past the datagram
    NamesBeyondData,   // NUM_NAMES entries do not fit in RDATA
};

// A short English phrase naming the fault ("" for None).
QString DecodeFaultText(DecodeFault fault);
// A stable identifier for scripts: "short_header", "names_beyond_data"...
QString DecodeFaultKey(DecodeFault fault);

struct NodeStatusHeader {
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
};

struct NodeStatusRecord {
    std::uint16_t type = 0;
    std::uint16_t rrClass = 0;
    std::uint32_t ttl = 0;
    std::uint16_t rdLength = 0;
    std::uint8_t numNames = 0;
};

struct DecodedName {
    std::array<std::uint8_t, 15> rawName{};
    std::uint8_t suffix = 0;
    std::uint16_t flags = 0;  // NAME_FLAGS, both bytes
    NameRow row;              // the window's texts: name, suffix, type, state
    bool group = false;
    char ownerNodeType = 'B';    // B, P, M or H
    bool deregistering = false;  // DRG
    bool conflict = false;       // CNF
    bool active = false;         // ACT
    bool permanent = false;      // PRM
    QString description;
};

// RFC 1002 STATISTICS, each field by its name.
struct NodeStatistics {
    std::array<std::uint8_t, 6> unitId{};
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
    DecodeFault fault = DecodeFault::None;
    std::optional<NodeStatusHeader> header;
    std::optional<NodeStatusRecord> record;
    std::vector<DecodedName> names;
    // The adapter address as 12 hexadecimal digits; empty when the reply lacks it or
    // reports all zeros (nmbd never reports one).
    QString macAddress;
    std::optional<NodeStatistics> statistics;
    // What the names mean: the first <00> UNIQUE name (not IS~...) is the computer's,
    // further ones are its aliases (nmbd's "netbios aliases", a cluster's virtual names);
    // a <03> UNIQUE name that no <00> UNIQUE name shares is a logged-on user.
    QString computerName;
    QStringList aliases;
    QString workgroup;  // the first <00> GROUP name
    QString user;       // the first such <03> name
    // What the reply lacks or over-claims, in numbers ("statistics cut short: 6 of 46
    // bytes"); "" when nothing is amiss. An answer may carry one.
    QString note;

    bool ok() const { return fault == DecodeFault::None; }
};

// The text of the 15 name bytes. An empty one reads them as the window does (NameText,
// code page 932); the command-line tool passes another for names in another code page.
using NameTextDecoder = std::function<QString(std::span<const std::uint8_t, 15>)>;

NodeStatusReply DecodeNodeStatus(std::span<const std::uint8_t> datagram,
                                 const NameTextDecoder& nameText = {});

// What a name is used for, from the reference window's tables: a name the tables spell
// out (..__MSBROWSE__., INet~Services, IS~...) before a form with a placeholder; "unknown"
// when no entry has this suffix and group bit. machineNames are the host's own names
// (computer name and aliases): one of them fits a computer-name placeholder, any other
// name a user-name placeholder.
QString DescribeName(const QString& nameText, std::uint8_t suffix, bool group,
                     const QStringList& machineNames);

}  // namespace basNetBios
