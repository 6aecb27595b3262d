#include "nbns/node_status_decoder.h"

#include <algorithm>

namespace nbns {

namespace {

constexpr auto kEntry = static_cast<std::size_t>(kEntrySize);
constexpr auto kStatistics = static_cast<std::size_t>(kStatisticsSize);

NodeStatistics readStatistics(Reader& in) {
    NodeStatistics s;
    const auto unit = in.take(kMacSize);
    std::copy(unit.begin(), unit.end(), s.unitId.begin());
    s.jumpers = in.u8();
    s.testResult = in.u8();
    s.versionNumber = in.u16();
    s.periodOfStatistics = in.u16();
    s.numberOfCrcs = in.u16();
    s.numberAlignmentErrors = in.u16();
    s.numberOfCollisions = in.u16();
    s.numberSendAborts = in.u16();
    s.numberGoodSends = in.u32();
    s.numberGoodReceives = in.u32();
    s.numberRetransmits = in.u16();
    s.numberNoResourceConditions = in.u16();
    s.numberFreeCommandBlocks = in.u16();
    s.totalNumberCommandBlocks = in.u16();
    s.maxTotalNumberCommandBlocks = in.u16();
    s.numberPendingSessions = in.u16();
    s.maxNumberOfPendingSessions = in.u16();
    s.maxTotalSessionsPossible = in.u16();
    s.sessionDataPacketSize = in.u16();
    return s;
}

std::optional<MacAddress> macOf(std::span<const std::uint8_t> unitId) {
    if (std::all_of(unitId.begin(), unitId.end(), [](std::uint8_t b) { return b == 0; })) {
        return std::nullopt;
    }
    MacAddress mac{};
    std::copy(unitId.begin(), unitId.end(), mac.begin());
    return mac;
}

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Computer name, aliases, workgroup and user, from the types of the names decoded.
void summarise(NodeStatusReply& reply) {
    const std::vector<NameEntry>& names = reply.names;
    // The trimmed bytes of the computer name and of each alias found so far, trimmed once:
    // every further name of the computer is compared with all of them.
    std::vector<std::span<const std::uint8_t>> machineNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const NameEntry& name = names[i];
        if (name.namesComputer()) {
            const std::span<const std::uint8_t> bytes = name.trimmed();
            const auto same = [&bytes](std::span<const std::uint8_t> known) {
                return sameBytes(known, bytes);
            };
            if (!reply.computerName) {
                reply.computerName = i;
                machineNames.push_back(bytes);
            } else if (std::none_of(machineNames.begin(), machineNames.end(), same)) {
                reply.aliases.push_back(i);
                machineNames.push_back(bytes);
            }
        }
        if (!reply.workgroup && name.suffix == 0x00 && name.group()) {
            reply.workgroup = i;
        }
    }
    // Every <00> UNIQUE name, IIS's too: a <03> name that one of them shares is a
    // messenger name of the host, not a user.
    const auto sharesUniqueZero = [&names](const NameEntry& user) {
        return std::any_of(names.begin(), names.end(), [&user](const NameEntry& name) {
            return name.suffix == 0x00 && !name.group() &&
                   sameBytes(name.trimmed(), user.trimmed());
        });
    };
    for (std::size_t i = 0; i < names.size() && !reply.user; ++i) {
        if (names[i].suffix == 0x03 && !names[i].group() && !sharesUniqueZero(names[i])) {
            reply.user = i;
        }
    }
}

void addNote(NodeStatusReply& reply, const QString& phrase) {
    if (!reply.note.isEmpty()) {
        reply.note += QLatin1StringView("; ");
    }
    reply.note += phrase;
}

// Counts and the TC bit as RFC 1002 does not have them in this response, which the answer
// is read past: what they claim is not looked for.
void noteHeader(NodeStatusReply& reply) {
    const Header& h = *reply.header;
    const struct {
        const char* field;
        std::uint16_t count;
        std::uint16_t expected;
    } counts[] = {{"QDCOUNT", h.qdCount, 0},
                  {"ANCOUNT", h.anCount, 1},
                  {"NSCOUNT", h.nsCount, 0},
                  {"ARCOUNT", h.arCount, 0}};
    for (const auto& c : counts) {
        if (c.count != c.expected) {
            addNote(reply, QStringLiteral("%1 is %2").arg(QLatin1StringView(c.field)).arg(c.count));
        }
    }
    if (h.truncated) {
        addNote(reply, QStringLiteral("TC set"));
    }
}

// The questions a response may repeat before its answer, skipped whatever they ask. Each
// takes five bytes at least, so the datagram's end bounds the walk, not the count.
Fault skipQuestions(Reader& in, std::uint16_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const Fault fault = ReadName(in).fault;
        if (fault == Fault::TruncatedName || (fault == Fault::None && !in.skip(4))) {
            return Fault::TruncatedQuestion;
        }
        if (fault != Fault::None) {
            return fault;
        }
    }
    return Fault::None;
}

// RR_NAME: its content is the wildcard we asked for and is not needed, but it must be a
// name that ends, inside the datagram. Other shapes than the 34-byte first-level encoded
// name pass, said in the note.
Fault readAnswerName(Reader& in, NodeStatusReply& reply) {
    const WireName name = ReadName(in);
    if (name.fault != Fault::None) {
        return name.fault;
    }
    if (name.pointer) {
        addNote(reply, QStringLiteral("RR_NAME is a label pointer"));
    }
    if (!name.netbiosName) {
        addNote(reply, QStringLiteral("RR_NAME is not first-level encoded"));
    }
    return Fault::None;
}

// The answer record up to its RDATA: the first fault, or None with `rdata` holding as
// much of RDATA as the datagram has.
Fault readAnswer(Reader& in, NodeStatusReply& reply, std::span<const std::uint8_t>* rdata) {
    if (const Fault fault = ReadResponseHeader(in, &reply.header); fault != Fault::None) {
        return fault;
    }
    if (reply.header->rcode != 0) {
        return Fault::NegativeResponse;
    }
    if (reply.header->anCount == 0) {
        return Fault::NoAnswer;
    }
    noteHeader(reply);
    if (const Fault fault = skipQuestions(in, reply.header->qdCount); fault != Fault::None) {
        return fault;
    }
    if (const Fault fault = readAnswerName(in, reply); fault != Fault::None) {
        return fault;
    }
    const std::optional<std::uint16_t> type = in.optionalU16();
    if (!type) {
        return Fault::ShortRecord;
    }
    NodeStatusRecord& r = reply.record.emplace();
    r.type = type;
    r.rrClass = in.optionalU16();
    r.ttl = in.optionalU32();
    r.rdLength = in.optionalU16();
    if (!r.rdLength) {
        return Fault::ShortRecord;
    }
    if (r.type != kTypeNbstat) {
        return Fault::NotNbstat;
    }
    if (r.rrClass != kClassIn) {
        return Fault::WrongClass;
    }
    // Past RDLENGTH lies nothing of ours; a datagram cut short of it is read as far as it goes.
    *rdata = in.take(*r.rdLength);
    return rdata->size() < *r.rdLength ? Fault::RdataBeyondData : Fault::None;
}

// How RDATA after NUM_NAMES divides into entries and statistics: the one place that
// decides which count to believe.
struct TableLayout {
    std::size_t names;  // entries listed
    bool overClaim;     // NUM_NAMES claims more entries than RDATA holds
    bool statistics;    // the statistics, whole or cut short, follow the entries
    std::size_t gap;    // bytes between the entries and a whole statistics block
};

TableLayout layOutTable(std::size_t numNames, std::size_t held) {
    // Every claimed entry lies inside RDATA: NUM_NAMES holds. The statistics are RDATA's
    // last 46 bytes: more than that after the entries (NUM_NAMES under-claims, or filler)
    // lies between them and the statistics, fewer is the statistics cut short.
    if (numNames * kEntry <= held) {
        const std::size_t after = held - numNames * kEntry;
        return {numNames, false, true, after > kStatistics ? after - kStatistics : 0};
    }
    // When the count claims more and RDATA is whole entries and a whole statistics block,
    // what it counts past those entries are the statistics' bytes, not names.
    if (held >= kStatistics && (held - kStatistics) % kEntry == 0) {
        return {(held - kStatistics) / kEntry, true, true, 0};
    }
    // Otherwise the entries that fit wholly, and no statistics.
    return {held / kEntry, true, false, 0};
}

// NUM_NAMES, the names and the statistics, from RDATA (as far as the datagram holds it).
// The first fault of the reply is kept: a fault here only counts when readAnswer found
// none, and a datagram that ends inside the statistics, names whole, is an answer.
void readNameTable(Reader& rdata, NodeStatusReply& reply) {
    const auto keepFirst = [&reply](Fault fault) {
        if (reply.ok()) {
            reply.fault = fault;
        }
    };
    const std::optional<std::uint8_t> numNames = reply.record->numNames = rdata.optionalU8();
    if (!numNames) {
        keepFirst(Fault::ShortRecord);
        return;
    }
    const TableLayout layout = layOutTable(*numNames, rdata.left());
    if (layout.overClaim) {
        keepFirst(Fault::NamesBeyondData);
        addNote(reply, QStringLiteral("NUM_NAMES claims %1 entries, the data holds %2 %3")
                           .arg(*numNames)
                           .arg(layout.names)
                           .arg(layout.statistics ? QStringLiteral("and the statistics")
                                                  : QStringLiteral("whole ones")));
    } else if (reply.fault == Fault::RdataBeyondData) {
        reply.fault = Fault::None;
    }
    reply.names.reserve(layout.names);
    for (std::size_t i = 0; i < layout.names; ++i) {
        reply.names.push_back(NameEntry::FromWire(rdata.take(kEntry).first<kEntrySize>()));
    }
    summarise(reply);
    if (!layout.statistics) {
        return;
    }
    if (layout.gap > 0) {
        addNote(reply,
                QStringLiteral("%1 bytes between the entries and the statistics").arg(layout.gap));
        rdata.skip(layout.gap);
    }
    const std::size_t held = rdata.left();
    if (held >= kStatistics) {
        reply.mac = macOf(reply.statistics.emplace(readStatistics(rdata)).unitId);
        return;
    }
    // Names whole and statistics short: other clients accept such answers, and so do we,
    // with the adapter address when it is there.
    addNote(reply,
            QStringLiteral("statistics cut short: %1 of %2 bytes").arg(held).arg(kStatisticsSize));
    if (rdata.has(kMacSize)) {
        reply.mac = macOf(rdata.take(kMacSize));
    }
}

}  // namespace

bool NodeStatusReply::isMachineName(const NameEntry& name) const {
    const std::span<const std::uint8_t> bytes = name.trimmed();
    const auto same = [this, &bytes](std::size_t i) {
        return sameBytes(names[i].trimmed(), bytes);
    };
    return (computerName && same(*computerName)) ||
           std::any_of(aliases.begin(), aliases.end(), same);
}

NodeStatusReply DecodeNodeStatus(std::span<const std::uint8_t> datagram) {
    NodeStatusReply reply;
    Reader in(datagram);
    std::span<const std::uint8_t> rdata;
    reply.fault = readAnswer(in, reply, &rdata);
    const bool rdataCut = reply.fault == Fault::RdataBeyondData;
    if (reply.ok() || rdataCut) {
        Reader table(rdata);
        readNameTable(table, reply);
    }
    if (rdataCut && reply.statistics) {
        addNote(reply, QStringLiteral("RDLENGTH reaches %1 bytes past the datagram")
                           .arg(*reply.record->rdLength - rdata.size()));
    } else if (reply.ok() && in.left() > 0) {
        addNote(reply, QStringLiteral("%1 bytes after RDATA").arg(in.left()));
    }
    return reply;
}

}  // namespace nbns
