#include "nbns/node_status_decoder.h"

#include <algorithm>
#include <iterator>

#include "nbns/name_reference.h"
#include "nbns/nbns.h"
#include "nbns/nbns_reader.h"

namespace basNetBios {

namespace {

// RR_NAME: labels up to the root label, or ending in a label string pointer. Its content
// is the wildcard we asked for and is not needed; only its extent is.
bool skipName(nbns::Reader& in) {
    // A name has at most 255 bytes, so at most 128 labels.
    for (int labels = 0; labels < 128; ++labels) {
        if (in.left() < 1) {
            return false;
        }
        const std::uint8_t length = in.u8();
        if (length == 0) {
            return true;
        }
        if ((length & nbns::kLabelPointerBits) == nbns::kLabelPointerBits) {
            return in.skip(1);
        }
        if (!in.skip(length)) {
            return false;
        }
    }
    return false;
}

DecodedName readName(std::span<const std::uint8_t, nbns::kEntrySize> entry,
                     const NameTextDecoder& nameText) {
    DecodedName name;
    std::copy_n(entry.begin(), nbns::kNameBytes, name.rawName.begin());
    name.suffix = entry[nbns::kNameBytes];
    const std::uint8_t flagByte = entry[nbns::kNameBytes + 1];
    name.flags = static_cast<std::uint16_t>((flagByte << 8) | entry[nbns::kNameBytes + 2]);
    name.row = nameText ? NameRow{nameText(entry.first<nbns::kNameBytes>()),
                                  SuffixText(name.suffix), TypeText(flagByte), StateText(flagByte)}
                        : DecodeEntry(entry);
    name.group = (flagByte & nbns::kGroupBit) != 0;
    static constexpr char kNodeTypes[] = {'B', 'P', 'M', 'H'};
    name.ownerNodeType =
        kNodeTypes[(flagByte & nbns::kOwnerNodeTypeMask) >> nbns::kOwnerNodeTypeShift];
    name.deregistering = (flagByte & nbns::kDeregisteringBit) != 0;
    name.conflict = (flagByte & nbns::kConflictBit) != 0;
    name.active = (flagByte & nbns::kActiveBit) != 0;
    name.permanent = (flagByte & nbns::kPermanentBit) != 0;
    return name;
}

NodeStatistics readStatistics(nbns::Reader& in) {
    NodeStatistics s;
    const auto unit = in.take(nbns::kMacSize);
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

QString macText(std::span<const std::uint8_t> unitId) {
    if (std::all_of(unitId.begin(), unitId.end(), [](std::uint8_t b) { return b == 0; })) {
        return {};
    }
    return BytesToHex(unitId).remove(QLatin1Char('-'));
}

// Computer name, aliases, workgroup, user and descriptions, from the names decoded.
void summarise(NodeStatusReply& reply) {
    QStringList uniqueZero;  // every <00> UNIQUE name: none of them is a user
    for (const DecodedName& name : reply.names) {
        const QString text = ComputerNameOf(name.row);
        if (name.suffix == 0x00 && !name.group) {
            uniqueZero << text;
        }
        if (NamesComputer(name.row)) {
            if (reply.computerName.isEmpty()) {
                reply.computerName = text;
            } else if (text != reply.computerName && !reply.aliases.contains(text)) {
                reply.aliases << text;
            }
        }
        if (reply.workgroup.isEmpty() && name.suffix == 0x00 && name.group) {
            reply.workgroup = text;
        }
    }
    const QStringList machineNames = QStringList{reply.computerName} + reply.aliases;
    for (DecodedName& name : reply.names) {
        const QString text = ComputerNameOf(name.row);
        if (reply.user.isEmpty() && name.suffix == 0x03 && !name.group &&
            !uniqueZero.contains(text)) {
            reply.user = text;
        }
        name.description = DescribeName(name.row.name, name.suffix, name.group, machineNames);
    }
}

// The reference tables write a name either literally ("INet~Services",
// "<..__MSBROWSE__.>", the brackets marking the 15 bytes) or as a literal prefix followed
// by a placeholder in brackets ("<コンピュータ名>", "IS~<コンピュータ名>").
struct NamePattern {
    QString literal;  // the whole name, or the prefix before a placeholder
    QString placeholder;
};

const QString kComputerPlaceholder = QStringLiteral("<コンピュータ名>");
const QString kUserPlaceholder = QStringLiteral("<ユーザ名>");
const QString kDomainPlaceholder = QStringLiteral("<ドメイン名>");

NamePattern patternOf(const QString& form) {
    for (const QString* placeholder :
         {&kComputerPlaceholder, &kUserPlaceholder, &kDomainPlaceholder}) {
        if (form.endsWith(*placeholder)) {
            return {form.chopped(placeholder->size()), *placeholder};
        }
    }
    if (form.size() > 2 && form.startsWith(u'<') && form.endsWith(u'>')) {
        return {form.sliced(1, form.size() - 2), {}};
    }
    return {form, {}};
}

// 3 for the whole name spelt out, 2 for a matching prefix, 1 for a placeholder that the
// name fits, 0 for a placeholder it does not fit, -1 for no match.
int matchScore(const NamePattern& pattern, const QString& trimmedName,
               const QStringList& machineNames) {
    if (pattern.placeholder.isEmpty()) {
        return trimmedName == pattern.literal ? 3 : -1;
    }
    if (!pattern.literal.isEmpty()) {
        return trimmedName.startsWith(pattern.literal) ? 2 : -1;
    }
    const bool isComputer = !trimmedName.isEmpty() && machineNames.contains(trimmedName);
    if (pattern.placeholder == kComputerPlaceholder) {
        return isComputer ? 1 : 0;
    }
    if (pattern.placeholder == kUserPlaceholder) {
        return isComputer ? 0 : 1;
    }
    return 1;
}

}  // namespace

QString DescribeName(const QString& nameText, std::uint8_t suffix, bool group,
                     const QStringList& machineNames) {
    const QString trimmedName = ComputerNameOf(NameRow{nameText, {}, {}, {}});
    const NameReferenceEntry* best = nullptr;
    int bestScore = -1;
    for (const NameReferenceEntry& entry : NameReferenceEntries()) {
        if (entry.suffix != suffix || entry.group != group) {
            continue;
        }
        const int score = matchScore(patternOf(entry.nameForm), trimmedName, machineNames);
        if (score > bestScore) {
            best = &entry;
            bestScore = score;
        }
    }
    return best != nullptr ? best->use : QStringLiteral("unknown");
}

namespace {

struct FaultName {
    const char* key;
    const char* text;
};

// In the order of DecodeFault.
constexpr FaultName kFaultNames[] = {
    {"", ""},
    {"short_header", "header shorter than 12 bytes"},
    {"not_response", "not a response"},
    {"wrong_opcode", "opcode is not query"},
    {"negative_response", "negative response"},
    {"no_answer", "no answer record"},
    {"truncated_name", "answer name cut short"},
    {"short_record", "answer record cut short"},
    {"wrong_type", "record type is not NBSTAT"},
    {"wrong_class", "record class is not IN"},
    {"rdata_beyond_data", "RDLENGTH reaches past the datagram"},
    {"names_beyond_data", "NUM_NAMES entries do not fit"},
};
static_assert(std::size(kFaultNames) == static_cast<std::size_t>(DecodeFault::NamesBeyondData) + 1);

}  // namespace

QString DecodeFaultText(DecodeFault fault) {
    return QLatin1StringView(kFaultNames[static_cast<std::size_t>(fault)].text);
}

QString DecodeFaultKey(DecodeFault fault) {
    return QLatin1StringView(kFaultNames[static_cast<std::size_t>(fault)].key);
}

NodeStatusReply DecodeNodeStatus(std::span<const std::uint8_t> datagram,
                                 const NameTextDecoder& nameText) {
    NodeStatusReply reply;
    nbns::Reader in(datagram);
    if (in.left() < static_cast<std::size_t>(nbns::kHeaderSize)) {
        reply.fault = DecodeFault::ShortHeader;
        return reply;
    }
    const NodeStatusHeader& h = reply.header.emplace(nbns::ReadHeader(in));
    if (!h.response) {
        reply.fault = DecodeFault::NotResponse;
    } else if (h.opcode != nbns::kOpcodeQuery) {
        reply.fault = DecodeFault::WrongOpcode;
    } else if (h.rcode != 0) {
        reply.fault = DecodeFault::NegativeResponse;
    } else if (h.anCount == 0) {
        reply.fault = DecodeFault::NoAnswer;
    }
    if (!reply.ok()) {
        return reply;
    }
    // A response repeats no question; whatever the counts claim, the answer comes first.
    if (!skipName(in)) {
        reply.fault = DecodeFault::TruncatedName;
        return reply;
    }
    if (in.left() < static_cast<std::size_t>(nbns::kRecordFixedSize)) {
        reply.fault = DecodeFault::ShortRecord;
        return reply;
    }
    NodeStatusRecord& r = reply.record.emplace();
    r.type = in.u16();
    r.rrClass = in.u16();
    r.ttl = in.u32();
    r.rdLength = in.u16();
    if (r.type != nbns::kTypeNbstat) {
        reply.fault = DecodeFault::WrongType;
        return reply;
    }
    if (r.rrClass != nbns::kClassIn) {
        reply.fault = DecodeFault::WrongClass;
        return reply;
    }
    // Past RDLENGTH lies nothing of ours; a datagram cut short of it is read as far as it goes.
    if (r.rdLength > in.left()) {
        reply.fault = DecodeFault::RdataBeyondData;
    }
    const auto keepFirst = [&reply](DecodeFault fault) {
        if (reply.ok()) {
            reply.fault = fault;
        }
    };
    nbns::Reader rdata(in.take(std::min<std::size_t>(r.rdLength, in.left())));
    if (rdata.left() < 1) {
        keepFirst(DecodeFault::ShortRecord);
        return reply;
    }
    r.numNames = rdata.u8();
    const std::size_t held = rdata.left();
    std::size_t listed = r.numNames;
    // The statistics are RDATA's last 46 bytes. When RDATA is not NUM_NAMES entries and
    // a whole statistics block but is fewer whole entries and one, the count over-claims:
    // what it counts past those entries are the statistics' bytes, not names. Otherwise a
    // count the data cannot hold lists the entries that fit wholly, and no statistics.
    constexpr auto kEntry = static_cast<std::size_t>(nbns::kEntrySize);
    constexpr auto kStatistics = static_cast<std::size_t>(nbns::kStatisticsSize);
    const std::size_t claimed = std::size_t{r.numNames} * kEntry;
    bool statisticsFollow = true;
    if (claimed + kStatistics > held && held >= kStatistics && (held - kStatistics) % kEntry == 0) {
        listed = (held - kStatistics) / kEntry;
        keepFirst(DecodeFault::NamesBeyondData);
        reply.note = QStringLiteral(
                         "NUM_NAMES claims %1 entries; the data holds %2 and the "
                         "statistics")
                         .arg(r.numNames)
                         .arg(listed);
    } else if (claimed > held) {
        listed = held / kEntry;
        statisticsFollow = false;
        keepFirst(DecodeFault::NamesBeyondData);
        reply.note = QStringLiteral("NUM_NAMES claims %1 entries; the data holds %2 whole ones")
                         .arg(r.numNames)
                         .arg(listed);
    }
    for (std::size_t i = 0; i < listed; ++i) {
        reply.names.push_back(
            readName(rdata.take(nbns::kEntrySize).first<nbns::kEntrySize>(), nameText));
    }
    summarise(reply);
    if (!statisticsFollow) {
        return reply;
    }
    if (rdata.left() >= kStatistics) {
        reply.macAddress = macText(reply.statistics.emplace(readStatistics(rdata)).unitId);
        return reply;
    }
    // Names whole and statistics short: other clients accept such answers, and so do we,
    // with the adapter address when it is there.
    if (reply.note.isEmpty()) {
        reply.note = QStringLiteral("statistics cut short: %1 of %2 bytes")
                         .arg(rdata.left())
                         .arg(nbns::kStatisticsSize);
    }
    if (rdata.left() >= static_cast<std::size_t>(nbns::kMacSize)) {
        reply.macAddress = macText(rdata.take(nbns::kMacSize));
    }
    return reply;
}

}  // namespace basNetBios
