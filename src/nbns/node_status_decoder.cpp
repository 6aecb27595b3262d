#include "nbns/node_status_decoder.h"

#include <algorithm>

namespace nbns {

namespace {

constexpr auto kEntry = static_cast<std::size_t>(kEntrySize);
constexpr auto kStatistics = static_cast<std::size_t>(kStatisticsSize);

// RR_NAME: labels up to the root label, or ending in a label string pointer. Its content
// is the wildcard we asked for and is not needed; only its extent is.
bool skipName(Reader& in) {
    // A name has at most 255 bytes, so at most 128 labels.
    for (int labels = 0; labels < 128; ++labels) {
        if (!in.has(1)) {
            return false;
        }
        const std::uint8_t length = in.u8();
        if (length == 0) {
            return true;
        }
        if ((length & kLabelPointerBits) == kLabelPointerBits) {
            return in.skip(1);
        }
        if (!in.skip(length)) {
            return false;
        }
    }
    return false;
}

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
    for (std::size_t i = 0; i < names.size(); ++i) {
        const NameEntry& name = names[i];
        if (name.namesComputer()) {
            if (!reply.computerName) {
                reply.computerName = i;
            } else if (!reply.isMachineName(name)) {
                reply.aliases.push_back(i);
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
    // A response repeats no question; whatever the counts claim, the answer comes first.
    if (!skipName(in)) {
        return Fault::TruncatedName;
    }
    if (!in.has(kRecordFixedSize)) {
        return Fault::ShortRecord;
    }
    NodeStatusRecord& r = reply.record.emplace();
    static_cast<ResourceRecord&>(r) = ReadResourceRecord(in);
    if (r.type != kTypeNbstat) {
        return Fault::NotNbstat;
    }
    if (r.rrClass != kClassIn) {
        return Fault::WrongClass;
    }
    // Past RDLENGTH lies nothing of ours; a datagram cut short of it is read as far as it goes.
    *rdata = in.take(r.rdLength);
    return rdata->size() < r.rdLength ? Fault::RdataBeyondData : Fault::None;
}

// NUM_NAMES, the names and the statistics, from RDATA. The first fault of the reply is
// kept: a fault here only counts when readAnswer found none.
void readNameTable(Reader& rdata, NodeStatusReply& reply) {
    const auto keepFirst = [&reply](Fault fault) {
        if (reply.ok()) {
            reply.fault = fault;
        }
    };
    if (!rdata.has(1)) {
        keepFirst(Fault::ShortRecord);
        return;
    }
    const std::uint8_t numNames = reply.record->numNames = rdata.u8();
    const std::size_t held = rdata.left();
    std::size_t listed = numNames;
    // The statistics are RDATA's last 46 bytes. When RDATA is not NUM_NAMES entries and
    // a whole statistics block but is fewer whole entries and one, the count over-claims:
    // what it counts past those entries are the statistics' bytes, not names. Otherwise a
    // count the data cannot hold lists the entries that fit wholly, and no statistics.
    const std::size_t claimed = std::size_t{numNames} * kEntry;
    bool statisticsFollow = true;
    if (claimed + kStatistics > held && held >= kStatistics && (held - kStatistics) % kEntry == 0) {
        listed = (held - kStatistics) / kEntry;
        keepFirst(Fault::NamesBeyondData);
        reply.note = QStringLiteral(
                         "NUM_NAMES claims %1 entries; the data holds %2 and the "
                         "statistics")
                         .arg(numNames)
                         .arg(listed);
    } else if (claimed > held) {
        listed = held / kEntry;
        statisticsFollow = false;
        keepFirst(Fault::NamesBeyondData);
        reply.note = QStringLiteral("NUM_NAMES claims %1 entries; the data holds %2 whole ones")
                         .arg(numNames)
                         .arg(listed);
    }
    reply.names.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) {
        reply.names.push_back(NameEntry::FromWire(rdata.take(kEntry).first<kEntrySize>()));
    }
    summarise(reply);
    if (!statisticsFollow) {
        return;
    }
    if (rdata.has(kStatistics)) {
        reply.mac = macOf(reply.statistics.emplace(readStatistics(rdata)).unitId);
        return;
    }
    // Names whole and statistics short: other clients accept such answers, and so do we,
    // with the adapter address when it is there, whatever RDLENGTH claims beyond the
    // datagram (it can only have ended inside the statistics).
    if (reply.fault == Fault::RdataBeyondData) {
        reply.fault = Fault::None;
    }
    if (reply.note.isEmpty()) {
        reply.note = QStringLiteral("statistics cut short: %1 of %2 bytes")
                         .arg(rdata.left())
                         .arg(kStatisticsSize);
    }
    if (rdata.has(kMacSize)) {
        reply.mac = macOf(rdata.take(kMacSize));
    }
}

}  // namespace

bool NodeStatusReply::isMachineName(const NameEntry& name) const {
    const auto same = [this, &name](std::size_t i) {
        return sameBytes(names[i].trimmed(), name.trimmed());
    };
    return (computerName && same(*computerName)) ||
           std::any_of(aliases.begin(), aliases.end(), same);
}

NodeStatusReply DecodeNodeStatus(std::span<const std::uint8_t> datagram) {
    NodeStatusReply reply;
    Reader in(datagram);
    std::span<const std::uint8_t> rdata;
    reply.fault = readAnswer(in, reply, &rdata);
    if (reply.ok() || reply.fault == Fault::RdataBeyondData) {
        Reader table(rdata);
        readNameTable(table, reply);
    }
    return reply;
}

}  // namespace nbns
