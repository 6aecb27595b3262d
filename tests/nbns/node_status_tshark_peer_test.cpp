// The strict decoder read side by side with Wireshark's NBNS dissector: a few thousand
// generated NODE STATUS answers and mutations of them, written as a capture file that
// tshark reads, compared field by field. Where the two disagree by a known difference of
// policy the comparison says which; any other disagreement fails.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "nbns/node_status_decoder.h"
#include "support/nbns_datagram.h"

namespace {

using nbns::DecodeNodeStatus;
using nbns::Fault;
using nbns::NodeStatusReply;
using nbns_test::Bytes;

struct Generated {
    std::string kind;
    Bytes bytes;
};

// Answers as hosts might send them, then each broken one way.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    std::vector<Generated> all(int valid, int mutated) {
        std::vector<Generated> out;
        for (int i = 0; i < valid; ++i) {
            out.push_back({"valid", answer()});
        }
        for (int i = 0; i < mutated; ++i) {
            out.push_back(mutation());
        }
        return out;
    }

private:
    unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }
    Bytes bytes(std::size_t n) {
        Bytes out(n);
        for (auto& b : out) {
            b = byte();
        }
        return out;
    }

    // Name bytes mostly printable, high bytes (code page 932 and others) often.
    Bytes entry() {
        Bytes out;
        const std::size_t length = 1 + below(15);
        for (std::size_t i = 0; i < length; ++i) {
            out.push_back(below(8) == 0 ? byte() : static_cast<std::uint8_t>(0x20 + below(0xE0)));
        }
        out.resize(15, ' ');
        out.push_back(byte());
        nbns_test::put16(out, static_cast<std::uint16_t>(below(0x10000)));
        return out;
    }

    Bytes answer(std::size_t statisticsSize = 46, Bytes name = {}) {
        const std::size_t count = below(31);
        std::uint16_t word = 0x8000;
        for (const int bit : {0x0400, 0x0100, 0x0080, 0x0010}) {
            if (below(2) == 0) {
                word = static_cast<std::uint16_t>(word | bit);
            }
        }
        Bytes out;
        nbns_test::put16(out, static_cast<std::uint16_t>(below(0x10000)));
        nbns_test::put16(out, word);
        for (const int count16 : {0, 1, 0, 0}) {
            nbns_test::put16(out, static_cast<std::uint16_t>(count16));
        }
        if (name.empty()) {
            name = {0x20, 'C', 'K'};
            name.insert(name.end(), 30, 'A');
            name.push_back(0);
        }
        out.insert(out.end(), name.begin(), name.end());
        nbns_test::put16(out, 0x0021);
        nbns_test::put16(out, 0x0001);
        nbns_test::put32(out, static_cast<std::uint32_t>(rng_()));
        Bytes rdata{static_cast<std::uint8_t>(count)};
        for (std::size_t i = 0; i < count; ++i) {
            const Bytes e = entry();
            rdata.insert(rdata.end(), e.begin(), e.end());
        }
        const Bytes statistics = bytes(statisticsSize);
        rdata.insert(rdata.end(), statistics.begin(), statistics.end());
        nbns_test::put16(out, static_cast<std::uint16_t>(rdata.size()));
        out.insert(out.end(), rdata.begin(), rdata.end());
        return out;
    }

    // A name that is not first-level encoded: labels of any bytes, or letters past "P".
    Bytes oddName() {
        Bytes name;
        for (unsigned labels = 1 + below(3); labels > 0; --labels) {
            const std::size_t length = 1 + below(63);
            name.push_back(static_cast<std::uint8_t>(length));
            const Bytes label = bytes(length);
            name.insert(name.end(), label.begin(), label.end());
        }
        name.push_back(0);
        return name;
    }

    static void set16(Bytes& b, std::size_t at, std::uint16_t value) {
        b[at] = static_cast<std::uint8_t>(value >> 8);
        b[at + 1] = static_cast<std::uint8_t>(value);
    }

    Generated mutation() {
        Bytes b = answer();
        switch (below(17)) {
            case 0:
                return {"truncated", nbns_test::cut(b, below(static_cast<unsigned>(b.size())))};
            case 1:
                b[56] = static_cast<std::uint8_t>(std::min(255u, b[56] + 1 + below(5)));
                return {"num_names_over", b};
            case 2:
                b[56] = static_cast<std::uint8_t>(b[56] - std::min<unsigned>(b[56], 1 + below(5)));
                return {"num_names_under", b};
            case 3:
                set16(b, 54, static_cast<std::uint16_t>(b[54] * 256 + b[55] + 1 + below(60)));
                return {"rdlength_over", b};
            case 4:
                set16(b, 54,
                      static_cast<std::uint16_t>(
                          std::max(0, b[54] * 256 + b[55] - 1 - int(below(60)))));
                return {"rdlength_under", b};
            case 5: {
                constexpr unsigned kSizes[] = {10, 28, 9, 11, 27, 29};
                return {"statistics_cut", answer(below(2) == 0 ? kSizes[below(6)] : below(46))};
            }
            case 6:
                set16(b, 46, below(2) == 0 ? 0x0020 : static_cast<std::uint16_t>(below(0x10000)));
                return {"wrong_type", b};
            case 7:
                set16(b, 48, static_cast<std::uint16_t>(2 + below(0xFFFD)));
                return {"wrong_class", b};
            case 8:
                return {"bytes_after", nbns_test::concat({b, bytes(1 + below(40))})};
            case 9:
                set16(b, 6 + 2 * below(3),
                      static_cast<std::uint16_t>(below(4) == 0 ? 0xFFFF : below(4)));
                return {"counts", b};
            case 10:
                b[2] |= 0x02;
                return {"tc", b};
            case 11:
                return {"odd_name", answer(46, oddName())};
            case 12: {
                // The question our request asks, repeated in front of the answer; the
                // answer's name then a pointer to it, or the whole name again.
                const Bytes question(b.begin() + 12, b.begin() + 50);
                Bytes rest(b.begin() + 12, b.end());
                if (below(2) == 0) {
                    rest.erase(rest.begin(), rest.begin() + 34);
                    rest.insert(rest.begin(), {0xC0, 0x0C});
                }
                Bytes out = nbns_test::concat({nbns_test::cut(b, 12), question, rest});
                set16(out, 4, 1);
                return {"question", out};
            }
            case 13: {
                constexpr std::array<std::array<std::uint8_t, 2>, 3> kPointers = {
                    {{0xC0, 0x0C}, {0xC0, 0xFF}, {0xFF, 0xFF}}};
                const auto& p = kPointers[below(3)];
                b.erase(b.begin() + 12, b.begin() + 46);
                b.insert(b.begin() + 12, p.begin(), p.end());
                return {"broken_pointer", b};
            }
            case 14:
                b[below(2) == 0 ? 12 : 45] =
                    static_cast<std::uint8_t>((below(2) == 0 ? 0x40 : 0x80) | below(0x40));
                return {"reserved_label", b};
            case 15:
                b[2] = static_cast<std::uint8_t>(byte() | (below(4) == 0 ? 0 : 0x80));
                b[3] = byte();
                return {"header_bits", b};
            default:
                for (unsigned flips = 1 + below(4); flips > 0; --flips) {
                    b[below(static_cast<unsigned>(b.size()))] ^=
                        static_cast<std::uint8_t>(1u << below(8));
                }
                return {"bit_flips", b};
        }
    }

    std::mt19937 rng_;
};

// A classic capture file (magic a1b2c3d4, microseconds), link type raw IPv4: each datagram
// in an IPv4 header and a UDP header from port 137 to port 137.
void writeCapture(const std::string& path, const std::vector<Generated>& cases) {
    std::ofstream out(path, std::ios::binary);
    const auto le32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.put(static_cast<char>(v >> (8 * i)));
        }
    };
    const auto le16 = [&out](std::uint16_t v) {
        out.put(static_cast<char>(v));
        out.put(static_cast<char>(v >> 8));
    };
    le32(0xA1B2C3D4);
    le16(2);
    le16(4);
    le32(0);
    le32(0);
    le32(65535);
    le32(228);
    std::uint32_t second = 0;
    for (const Generated& c : cases) {
        Bytes frame;
        const auto total = static_cast<std::uint16_t>(28 + c.bytes.size());
        frame = {0x45, 0x00};
        nbns_test::put16(frame, total);
        frame.insert(frame.end(), {0x00, 0x01, 0x00, 0x00, 0x40, 0x11, 0x00, 0x00, 198, 18, 0, 11,
                                   198, 18, 0, 1});
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < 20; i += 2) {
            sum += (frame[i] << 8) | frame[i + 1];
        }
        sum = (sum & 0xFFFF) + (sum >> 16);
        const auto checksum = static_cast<std::uint16_t>(~(sum + (sum >> 16)));
        frame[10] = static_cast<std::uint8_t>(checksum >> 8);
        frame[11] = static_cast<std::uint8_t>(checksum);
        nbns_test::put16(frame, 137);
        nbns_test::put16(frame, 137);
        nbns_test::put16(frame, static_cast<std::uint16_t>(8 + c.bytes.size()));
        nbns_test::put16(frame, 0);  // no UDP checksum
        frame.insert(frame.end(), c.bytes.begin(), c.bytes.end());
        le32(second++);
        le32(0);
        le32(static_cast<std::uint32_t>(frame.size()));
        le32(static_cast<std::uint32_t>(frame.size()));
        out.write(reinterpret_cast<const char*>(frame.data()),
                  static_cast<std::streamsize>(frame.size()));
    }
}

// What tshark shows of a datagram's first answer record.
struct TsharkName {
    Bytes bytes;  // 16: the name bytes and the suffix
    std::uint16_t flags = 0;
    QString nodeType;  // the ONT label: "B-node", "Unknown"...
};

struct TsharkView {
    std::optional<int> numNames;
    std::vector<TsharkName> names;
    std::optional<Bytes> unitId;
    std::map<QString, std::uint64_t> statistics;  // by field name, as far as shown
};

Bytes hexBytes(QStringView hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    return Bytes(bytes.begin(), bytes.end());
}

std::uint64_t hexValue(QStringView hex) {
    return hex.toULongLong(nullptr, 16);
}

// The first answer record of each packet, in order, from tshark's PDML.
std::vector<TsharkView> readPdml(const QByteArray& pdml) {
    std::vector<TsharkView> views;
    QXmlStreamReader xml(pdml);
    int depth = 0;
    int answersDepth = -1;  // of the "Answers" field, while inside it
    int recordDepth = -1;   // of its first record, while inside it
    bool recordSeen = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == recordDepth) {
                recordDepth = -1;
            }
            if (depth == answersDepth) {
                answersDepth = -1;
            }
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        ++depth;
        const auto a = xml.attributes();
        if (xml.name() == u"packet") {
            views.emplace_back();
            answersDepth = recordDepth = -1;
            recordSeen = false;
            continue;
        }
        if (xml.name() != u"field") {
            continue;
        }
        const QStringView name = a.value("name");
        if (name.isEmpty() && a.value("show") == u"Answers" && !recordSeen) {
            answersDepth = depth;
            continue;
        }
        if (answersDepth >= 0 && recordDepth < 0 && depth == answersDepth + 1 && !recordSeen) {
            recordDepth = depth;
            recordSeen = true;
            continue;
        }
        if (recordDepth < 0) {
            continue;
        }
        TsharkView& v = views.back();
        const QStringView value = a.value("value");
        if (name == u"nbns.number_of_names") {
            v.numNames = static_cast<int>(hexValue(value));
        } else if (name == u"nbns.netbios_name") {
            v.names.push_back({hexBytes(value), 0, {}});
        } else if (name == u"nbns.name_flags" && !v.names.empty()) {
            v.names.back().flags = static_cast<std::uint16_t>(hexValue(value));
        } else if (name == u"nbns.name_flags.ont" && !v.names.empty()) {
            const QStringView shown = a.value("showname");
            const auto from = shown.indexOf(u"ONT: ") + 5;
            v.names.back().nodeType = shown.mid(from, shown.lastIndexOf(u" (") - from).toString();
        } else if (name == u"nbns.unit_id") {
            v.unitId = hexBytes(value);
        } else if (name.startsWith(u"nbns.") && name != u"nbns.name" && name != u"nbns.type" &&
                   name != u"nbns.class" && name != u"nbns.ttl" && name != u"nbns.data_length") {
            v.statistics[name.toString()] = hexValue(value);
        }
    }
    return views;
}

// Counts per field: compared, agreeing, and differing by each known difference of policy.
struct Tally {
    std::map<std::string, int> compared, agreed;
    std::map<std::string, std::map<std::string, int>> byPolicy;
    std::vector<std::string> unexpected;
};

std::string hex(const Bytes& b) {
    return nbns::BytesToHex(b, '\0').toStdString();
}

// Why the decoder stops before the name table where tshark reads on: the answer is not a
// positive query response, or its record not of class IN.
const char* refusedBefore(const NodeStatusReply& r) {
    switch (r.fault) {
        case Fault::NotResponse:
        case Fault::WrongOpcode:
        case Fault::NegativeResponse:
            return "not a positive query response: not read";
        case Fault::WrongClass:
            return "record class not IN: not read";
        case Fault::ReservedLabel:
            return "reserved label in RR_NAME: malformed";
        case Fault::NamePointerLoop:
            return "label pointer loop in RR_NAME: malformed";
        default:
            return nullptr;
    }
}

// NUM_NAMES over-claims by both readings: the decoder says so, and tshark runs out of
// RDATA before the count.
bool overClaims(const NodeStatusReply& r, const TsharkView& t) {
    return r.note.contains(u"NUM_NAMES claims") && t.numNames &&
           t.names.size() < static_cast<std::size_t>(*t.numNames);
}

bool statisticsCut(const NodeStatusReply& r) {
    return r.note.contains(u"statistics cut short");
}

struct Statistic {
    const char* tshark;
    std::uint64_t ours;
};

// The statistics fields tshark reads at the offsets RFC 1002 gives them.
std::vector<Statistic> firstStatistics(const nbns::NodeStatistics& s) {
    return {{"nbns.jumpers", s.jumpers},
            {"nbns.test_result", s.testResult},
            {"nbns.version_number", s.versionNumber},
            {"nbns.period_of_statistics", s.periodOfStatistics},
            {"nbns.num_crcs", s.numberOfCrcs},
            {"nbns.num_alignment_errors", s.numberAlignmentErrors},
            {"nbns.num_collisions", s.numberOfCollisions},
            {"nbns.num_send_aborts", s.numberSendAborts},
            {"nbns.num_good_sends", s.numberGoodSends},
            {"nbns.num_good_receives", s.numberGoodReceives},
            {"nbns.numretransmits", s.numberRetransmits},
            {"nbns.num_no_resource_conditions", s.numberNoResourceConditions},
            {"nbns.numcommand_blocks", s.numberFreeCommandBlocks}};
}

// tshark's block is 42 bytes, with one command-block counter of our three: its last four
// fields are ours two bytes early.
std::vector<Statistic> shiftedStatistics(const nbns::NodeStatistics& s) {
    return {{"nbns.numpending_sessions", s.totalNumberCommandBlocks},
            {"nbns.max_num_pending_sessions", s.maxTotalNumberCommandBlocks},
            {"nbns.max_total_sessions_possible", s.numberPendingSessions},
            {"nbns.session_data_packet_size", s.maxNumberOfPendingSessions}};
}

void compare(const Generated& c, const TsharkView& t, Tally& tally) {
    const NodeStatusReply r = DecodeNodeStatus(c.bytes);
    const auto differ = [&](const std::string& field, const char* known, const std::string& what) {
        if (known != nullptr) {
            ++tally.byPolicy[field][known];
        } else {
            tally.unexpected.push_back(c.kind + " " + field + ": " + what + " [" +
                                       nbns::FaultKey(r.fault).toStdString() + "; " +
                                       r.note.toStdString() + "] " + hex(c.bytes));
        }
    };
    const auto check = [&](const std::string& field, bool same, const char* known,
                           const std::string& what) {
        ++tally.compared[field];
        if (same) {
            ++tally.agreed[field];
        } else {
            differ(field, known, what);
        }
    };
    const char* refused = refusedBefore(r);
    // tshark shows nothing of a record whose RDLENGTH reaches past the datagram; we read
    // what is there.
    if (refused == nullptr && !t.numNames && t.names.empty() &&
        (r.fault == Fault::RdataBeyondData || r.note.contains(u"RDLENGTH reaches") ||
         statisticsCut(r))) {
        refused = "RDLENGTH past the datagram: tshark shows none of the record";
    }

    const std::optional<int> ours =
        r.record && r.record->numNames ? std::optional<int>(*r.record->numNames) : std::nullopt;
    if (ours || t.numNames) {
        check("num_names", ours == t.numNames, refused,
              std::to_string(ours.value_or(-1)) + " vs " + std::to_string(t.numNames.value_or(-1)));
    }

    const std::size_t both = std::min(r.names.size(), t.names.size());
    for (std::size_t i = 0; i < both; ++i) {
        const nbns::NameEntry& n = r.names[i];
        const TsharkName& tn = t.names[i];
        check("name", std::equal(n.rawName.begin(), n.rawName.end(), tn.bytes.begin()), nullptr,
              "entry " + std::to_string(i));
        check("suffix", n.suffix == tn.bytes[15], nullptr, "entry " + std::to_string(i));
        check("flags", n.flags == tn.flags, nullptr, "entry " + std::to_string(i));
        const QString nodeType = QStringLiteral("%1-node").arg(QLatin1Char(n.ownerNodeType()));
        check("node_type", nodeType == tn.nodeType,
              n.ownerNodeType() != 'B' && tn.nodeType == u"Unknown"
                  ? "tshark names node types 1-3 Unknown, not P, M, H"
                  : nullptr,
              nodeType.toStdString() + " vs " + tn.nodeType.toStdString());
    }
    // Where the decoder and tshark part ways for a reason of policy, what either lists
    // beyond the other is no disagreement; what both list must agree.
    const char* policy =
        refused != nullptr ? refused
        : overClaims(r, t) ? "NUM_NAMES over-claims: tshark reads statistics as names"
        : r.note.contains(u"between the entries and the statistics")
            ? "statistics at RDATA's end: tshark reads them right after the entries"
            : nullptr;
    // tshark does not count NUM_NAMES in RDLENGTH: it reads one byte past RDATA, which
    // completes an entry of 17 bytes there or a unit id of five.
    const char* oneByteOver = "tshark reads one byte past RDATA (NUM_NAMES not counted)";
    const bool lastEntryOneOver =
        r.note.contains(u"whole ones") && t.names.size() == r.names.size() + 1;
    if (r.names.size() != t.names.size() || r.names.size() > 0) {
        check("name_count", r.names.size() == t.names.size(),
              policy != nullptr  ? policy
              : lastEntryOneOver ? oneByteOver
                                 : nullptr,
              std::to_string(r.names.size()) + " vs " + std::to_string(t.names.size()));
    }

    // The adapter address: from whole statistics, or from a block cut short after it.
    const Bytes zero(6, 0);
    const std::optional<Bytes> ourUnit =
        r.statistics
            ? std::optional<Bytes>(Bytes(r.statistics->unitId.begin(), r.statistics->unitId.end()))
        : r.mac ? std::optional<Bytes>(Bytes(r.mac->begin(), r.mac->end()))
                : std::nullopt;
    if (ourUnit || (t.unitId && *t.unitId != zero)) {
        const bool unitOneOver = !ourUnit && r.note.contains(u"statistics cut short: 5 of");
        check("unit_id", ourUnit == t.unitId,
              policy != nullptr ? policy
              : unitOneOver     ? oneByteOver
                                : nullptr,
              (ourUnit ? hex(*ourUnit) : "none") + " vs " + (t.unitId ? hex(*t.unitId) : "none"));
    }

    if (r.statistics) {
        for (const Statistic& s : firstStatistics(*r.statistics)) {
            const auto shown = t.statistics.find(QLatin1StringView(s.tshark));
            check("statistics", shown != t.statistics.end() && shown->second == s.ours, policy,
                  s.tshark);
        }
        for (const Statistic& s : shiftedStatistics(*r.statistics)) {
            const auto shown = t.statistics.find(QLatin1StringView(s.tshark));
            if (shown != t.statistics.end() && shown->second == s.ours) {
                ++tally.byPolicy["statistics"]
                                ["tshark's 42-byte block: last four fields 2 bytes early"];
            }
        }
    } else if (t.statistics.count("nbns.jumpers") != 0) {
        ++tally.compared["statistics"];
        differ("statistics",
               policy != nullptr  ? policy
               : statisticsCut(r) ? "a block cut short keeps only its unit id"
                                  : nullptr,
               "tshark shows statistics, we none");
    }
}

TEST(NodeStatusTsharkPeer, AgreesFieldByFieldButForKnownDifferencesOfPolicy) {
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (tshark.isEmpty()) {
        GTEST_SKIP() << "tshark is not installed (scripts/setup.sh --test installs it)";
    }
    const std::vector<Generated> cases = Generator(0x4E425354).all(900, 3100);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string capture = dir.filePath(QStringLiteral("answers.pcap")).toStdString();
    writeCapture(capture, cases);

    QProcess process;
    process.start(tshark, {QStringLiteral("-n"), QStringLiteral("-r"),
                           QString::fromStdString(capture), QStringLiteral("-T"),
                           QStringLiteral("pdml"), QStringLiteral("-J"), QStringLiteral("nbns")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray pdml;
    while (process.state() != QProcess::NotRunning && process.waitForReadyRead(100000)) {
        pdml += process.readAllStandardOutput();
    }
    process.waitForFinished(10000);
    pdml += process.readAllStandardOutput();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::vector<TsharkView> views = readPdml(pdml);
    ASSERT_EQ(views.size(), cases.size());

    Tally tally;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        compare(cases[i], views[i], tally);
    }
    std::printf("%zu datagrams; per field: compared, agreed, known differences of policy\n",
                cases.size());
    for (const auto& [field, count] : tally.compared) {
        std::printf("  %-10s %6d %6d (%.1f %%)\n", field.c_str(), count, tally.agreed[field],
                    100.0 * tally.agreed[field] / count);
        for (const auto& [policy, n] : tally.byPolicy[field]) {
            std::printf("      %6d  %s\n", n, policy.c_str());
        }
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(60, tally.unexpected.size()); ++i) {
        ADD_FAILURE() << tally.unexpected[i];
    }
    EXPECT_EQ(tally.unexpected.size(), 0u) << "disagreements no known difference explains";
}

}  // namespace
