#include "nbns/node_status_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "nbns/name_uses.h"
#include "nbns/requests.h"
#include "support/captures/captures.h"
#include "support/nbns_datagram.h"
#include "support/qstring_printer.h"
#include "support/reply_names.h"

namespace nbns {

inline void PrintTo(Fault fault, std::ostream* out) {
    *out << FaultText(fault).toStdString();
}

}  // namespace nbns

namespace {

using nbns::DecodeNodeStatus;
using nbns::NodeStatusReply;
using nbns_test::Bytes;
using DecodeFault = nbns::Fault;

using nbns_test::aliasesOf;
using nbns_test::macOf;
using nbns_test::nameOf;
using nbns_test::rawOf;

// The Japanese use of a name of the reply, as the reference tables give it.
QString useOf(const NodeStatusReply& r, const nbns::NameEntry& name) {
    const nbns::NameUse* use = nbns::DescribeName(name, r.isMachineName(name));
    return use != nullptr ? QString::fromUtf8(use->japanese) : QStringLiteral("unknown");
}

// nmbd (Samba 4.17) answering our request, captured on a lab bridge: HOST01 <00> <03>
// <20> unique, LABGROUP <00> <1E> group, all B-node and active; 46 zero statistics bytes.
const Bytes kNmbdAnswer = nbns_test::capture("response-nmbd-to-ours");

NodeStatusReply decode(const Bytes& bytes) {
    return DecodeNodeStatus(bytes);
}

TEST(NodeStatusDecoder, ReadsNmbdAnswer) {
    ASSERT_EQ(kNmbdAnswer.size(), 193u);
    const NodeStatusReply r = decode(kNmbdAnswer);
    EXPECT_EQ(r.fault, DecodeFault::None);
    ASSERT_TRUE(r.header && r.record && r.statistics);
    EXPECT_EQ(r.header->transactionId, 0x3039);
    EXPECT_TRUE(r.header->response);
    EXPECT_TRUE(r.header->authoritative);
    EXPECT_FALSE(r.header->broadcast);
    EXPECT_EQ(r.header->anCount, 1);
    EXPECT_EQ(r.record->type, 0x21);
    EXPECT_EQ(r.record->rdLength, 137);
    EXPECT_EQ(r.record->numNames, 5);
    ASSERT_EQ(r.names.size(), 5u);
    EXPECT_EQ(rawOf(r.names[0]), QStringLiteral("HOST01         "));
    EXPECT_EQ(r.names[1].suffix, 0x03);
    EXPECT_TRUE(r.names[3].group());
    EXPECT_EQ(r.names[4].state(), nbns::NameState::Registered);
    for (const auto& name : r.names) {
        EXPECT_EQ(name.ownerNodeType(), 'B');
        EXPECT_TRUE(name.active());
        EXPECT_FALSE(name.permanent() || name.conflict() || name.deregistering());
    }
    EXPECT_EQ(nameOf(r, r.computerName), QStringLiteral("HOST01"));
    EXPECT_EQ(nameOf(r, r.workgroup), QStringLiteral("LABGROUP"));
    EXPECT_EQ(nameOf(r, r.user), QString()) << "the <03> name is the computer's own";
    EXPECT_EQ(macOf(r), QString()) << "all zeros: not reported";
    EXPECT_EQ(useOf(r, r.names[0]), QStringLiteral("ワークステーション・サービス"));
    EXPECT_EQ(useOf(r, r.names[2]), QStringLiteral("ファイル・サーバ・サービス"));
    EXPECT_EQ(useOf(r, r.names[3]), QStringLiteral("ドメイン名"));
    EXPECT_EQ(useOf(r, r.names[4]), QStringLiteral("Browser Service Elections"));
    EXPECT_EQ(r.note, QString()) << "nmbd's answer is RFC 1002's shape";
}

// A Windows-style answer: H-node names, a logged-on user, the master browser name, IIS
// names, an adapter address and a counter in every statistics field (each value tells
// its field's offset apart from its neighbours').
Bytes windowsAnswer() {
    Bytes statistics = {0x00, 0x0C, 0x29, 0x0A, 0x1B, 0x2C,  // UNIT_ID
                        0x11, 0x22,                          // JUMPERS, TEST_RESULT
                        0x03, 0x01, 0x00, 0x3C,              // VERSION_NUMBER, PERIOD
                        0x00, 0x05, 0x00, 0x06,              // CRCs, ALIGNMENT_ERRORS
                        0x00, 0x07, 0x00, 0x08};             // COLLISIONS, SEND_ABORTS
    nbns_test::put32(statistics, 0x01020304);                // NUMBER_GOOD_SENDS
    nbns_test::put32(statistics, 0x0A0B0C0D);                // NUMBER_GOOD_RECEIVES
    for (std::uint16_t v = 9; v <= 17; ++v) {                // RETRANSMITS .. PACKET_SIZE
        nbns_test::put16(statistics, static_cast<std::uint16_t>(v == 17 ? 1460 : v));
    }
    const Bytes msBrowse = {0x01, 0x02, '_', '_', 'M', 'S',  'B',  'R',  'O',
                            'W',  'S',  'E', '_', '_', 0x02, 0x01, 0xE4, 0x00};
    return nbns_test::answer(
        {.transactionId = 0xBEEF, .word = 0x8500, .ttl = 300000},
        {nbns_test::entry("WINPC", 0x00, 0x6400), nbns_test::entry("WORKGROUP", 0x00, 0xE400),
         nbns_test::entry("WINPC", 0x20, 0x6400), nbns_test::entry("WORKGROUP", 0x1E, 0xE400),
         nbns_test::entry("ALICE", 0x03, 0x6400), msBrowse,
         nbns_test::entry("INet~Services", 0x1C, 0xE400),
         nbns_test::entry("IS~WINPC", 0x00, 0x6400), nbns_test::entry("WORKGROUP", 0x1C, 0xE400),
         nbns_test::entry("WINPC", 0x7F, 0x6400)},
        statistics);
}

TEST(NodeStatusDecoder, ReadsWindowsAnswerWithMacAndStatistics) {
    const NodeStatusReply r = decode(windowsAnswer());
    EXPECT_EQ(r.fault, DecodeFault::None);
    EXPECT_EQ(r.note, QString());
    ASSERT_TRUE(r.header && r.record && r.statistics);
    EXPECT_EQ(r.header->transactionId, 0xBEEF);
    EXPECT_TRUE(r.header->recursionDesired);
    EXPECT_EQ(r.record->ttl, 300000u);
    EXPECT_EQ(macOf(r), QStringLiteral("000C290A1B2C"));
    EXPECT_EQ(nameOf(r, r.computerName), QStringLiteral("WINPC")) << "IS~WINPC does not name it";
    EXPECT_EQ(nameOf(r, r.workgroup), QStringLiteral("WORKGROUP"));
    EXPECT_EQ(nameOf(r, r.user), QStringLiteral("ALICE"));
    const nbns::NodeStatistics& s = *r.statistics;
    EXPECT_EQ(s.jumpers, 0x11);
    EXPECT_EQ(s.testResult, 0x22);
    EXPECT_EQ(s.versionNumber, 0x0301);
    EXPECT_EQ(s.periodOfStatistics, 60);
    EXPECT_EQ(s.numberOfCrcs, 5);
    EXPECT_EQ(s.numberAlignmentErrors, 6);
    EXPECT_EQ(s.numberOfCollisions, 7);
    EXPECT_EQ(s.numberSendAborts, 8);
    EXPECT_EQ(s.numberGoodSends, 0x01020304u);
    EXPECT_EQ(s.numberGoodReceives, 0x0A0B0C0Du);
    EXPECT_EQ(s.numberRetransmits, 9);
    EXPECT_EQ(s.numberNoResourceConditions, 10);
    EXPECT_EQ(s.numberFreeCommandBlocks, 11);
    EXPECT_EQ(s.totalNumberCommandBlocks, 12);
    EXPECT_EQ(s.maxTotalNumberCommandBlocks, 13);
    EXPECT_EQ(s.numberPendingSessions, 14);
    EXPECT_EQ(s.maxNumberOfPendingSessions, 15);
    EXPECT_EQ(s.maxTotalSessionsPossible, 16);
    EXPECT_EQ(s.sessionDataPacketSize, 1460);

    ASSERT_EQ(r.names.size(), 10u);
    EXPECT_EQ(r.names[0].ownerNodeType(), 'H');
    EXPECT_EQ(rawOf(r.names[5]), QStringLiteral("\x01\x02__MSBROWSE__\x02"));
    const char* const uses[] = {"ワークステーション・サービス",
                                "ドメイン名",
                                "ファイル・サーバ・サービス",
                                "Browser Service Elections",
                                "メッセンジャー・サービス",
                                "マスタ・ブラウザ",
                                "IIS（Internet Information Services）",
                                "IIS（Internet Information Services）",
                                "ドメイン・コントローラ",
                                "unknown"};
    for (std::size_t i = 0; i < r.names.size(); ++i) {
        EXPECT_EQ(useOf(r, r.names[i]), QString::fromUtf8(uses[i])) << "name " << i;
    }
}

struct FlagCase {
    const char* label;
    std::uint16_t flags;
    bool group;
    char nodeType;
    bool drg, cnf, act, prm;
    nbns::NameState state;
};

class NameFlagsTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(NameFlagsTest, DecodesEveryBit) {
    const FlagCase& c = GetParam();
    const NodeStatusReply r = decode(
        nbns_test::answer({}, {nbns_test::entry("N", 0x20, c.flags)}, nbns_test::statistics()));
    ASSERT_EQ(r.names.size(), 1u);
    const auto& n = r.names[0];
    EXPECT_EQ(n.flags, c.flags);
    EXPECT_EQ(n.group(), c.group);
    EXPECT_EQ(n.ownerNodeType(), c.nodeType);
    EXPECT_EQ(n.deregistering(), c.drg);
    EXPECT_EQ(n.conflict(), c.cnf);
    EXPECT_EQ(n.active(), c.act);
    EXPECT_EQ(n.permanent(), c.prm);
    EXPECT_EQ(n.state(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameFlagsTest,
    ::testing::Values(FlagCase{"None", 0x0000, false, 'B', false, false, false, false,
                               nbns::NameState::None},
                      FlagCase{"GroupActive", 0x8400, true, 'B', false, false, true, false,
                               nbns::NameState::Registered},
                      FlagCase{"ActivePermanent", 0x0600, false, 'B', false, false, true, true,
                               nbns::NameState::Permanent},
                      FlagCase{"ConflictDeregistering", 0x1800, false, 'B', true, true, false,
                               false, nbns::NameState::Conflict},
                      FlagCase{"PNode", 0x2400, false, 'P', false, false, true, false,
                               nbns::NameState::Registered},
                      FlagCase{"MNode", 0x4400, false, 'M', false, false, true, false,
                               nbns::NameState::Registered},
                      FlagCase{"HNodeGroup", 0xE400, true, 'H', false, false, true, false,
                               nbns::NameState::Registered},
                      FlagCase{"ReservedBitsChangeNothing", 0x05FF, false, 'B', false, false, true,
                               false, nbns::NameState::Registered}),
    [](const auto& row) { return std::string(row.param.label); });

Bytes nmbdCut(std::size_t size) {
    return Bytes(kNmbdAnswer.begin(), kNmbdAnswer.begin() + static_cast<long>(size));
}

Bytes withNumNames(Bytes bytes, std::uint8_t count) {
    bytes[56] = count;
    return bytes;
}

Bytes requestBytes() {
    const auto request = nbns::NodeStatusRequest(12345);
    return Bytes(request.begin(), request.end());
}

struct MalformedCase {
    const char* label;
    Bytes datagram;
    DecodeFault fault;
    std::size_t names;  // decoded before the fault
    const char* mac;
    bool statistics = false;
    const char* note = "";
};

class MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, NamesTheFaultAndKeepsWhatWasRead) {
    const MalformedCase& c = GetParam();
    const NodeStatusReply r = decode(c.datagram);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_FALSE(nbns::FaultText(r.fault).isEmpty());
    EXPECT_EQ(r.names.size(), c.names);
    EXPECT_EQ(macOf(r), QLatin1StringView(c.mac));
    EXPECT_EQ(r.statistics.has_value(), c.statistics);
    EXPECT_EQ(r.note, QLatin1StringView(c.note));
}

const Bytes kWithMac = {0x00, 0x0C, 0x29, 0x0A, 0x1B, 0x2C, 0x01, 0x02};

// Two names and a statistics block whose first 36 bytes would pass for two more entries.
Bytes twoNamesAndStatistics() {
    Bytes statistics = kWithMac;
    statistics.resize(46, 'S');
    return nbns_test::answer(
        {}, {nbns_test::entry("PC1", 0, 0x0400), nbns_test::entry("WG", 0, 0x8400)}, statistics);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTest,
    ::testing::Values(
        MalformedCase{"ShortHeader", nmbdCut(11), DecodeFault::ShortHeader, 0, ""},
        MalformedCase{"HeaderOnly", nmbdCut(12), DecodeFault::TruncatedName, 0, ""},
        MalformedCase{"OurRequest", requestBytes(), DecodeFault::NotResponse, 0, ""},
        MalformedCase{"NegativeResponse", nbns_test::answer({.word = 0x8403}, {}, {}),
                      DecodeFault::NegativeResponse, 0, ""},
        MalformedCase{"OpcodeRegistration", nbns_test::answer({.word = 0xAC00}, {}, {}),
                      DecodeFault::WrongOpcode, 0, ""},
        MalformedCase{"NoAnswerRecord", nbns_test::answer({.anCount = 0}, {}, {}),
                      DecodeFault::NoAnswer, 0, ""},
        MalformedCase{"NameCutShort", nmbdCut(30), DecodeFault::TruncatedName, 0, ""},
        MalformedCase{"RecordCutShort", nmbdCut(50), DecodeFault::ShortRecord, 0, ""},
        MalformedCase{"NoNumNames", nmbdCut(56), DecodeFault::RdataBeyondData, 0, ""},
        MalformedCase{"TypeNb", nbns_test::answer({.type = 0x0020}, {}, {}), DecodeFault::NotNbstat,
                      0, ""},
        MalformedCase{"ClassNotIn", nbns_test::answer({.rrClass = 0x00FF}, {}, {}),
                      DecodeFault::WrongClass, 0, ""},
        MalformedCase{"DatagramShorterThanRdlength", nmbdCut(100), DecodeFault::RdataBeyondData, 2,
                      "", false, "NUM_NAMES claims 5 entries, the data holds 2 whole ones"},
        MalformedCase{
            "NumNamesBeyondData",
            withNumNames(nbns_test::answer(
                             {}, {nbns_test::entry("A", 0, 0), nbns_test::entry("B", 0, 0)}, {}),
                         5),
            DecodeFault::NamesBeyondData, 2, "", false,
            "NUM_NAMES claims 5 entries, the data holds 2 whole ones"},
        MalformedCase{"NumNames255WithOneEntry",
                      withNumNames(nbns_test::answer({}, {nbns_test::entry("A", 0, 0)},
                                                     nbns_test::statistics()),
                                   255),
                      DecodeFault::NamesBeyondData, 1, "", true,
                      "NUM_NAMES claims 255 entries, the data holds 1 and the statistics"},
        MalformedCase{"NumNamesFourTooManyTakesNoStatisticsBytes",
                      withNumNames(twoNamesAndStatistics(), 6), DecodeFault::NamesBeyondData, 2,
                      "000C290A1B2C", true,
                      "NUM_NAMES claims 6 entries, the data holds 2 and the statistics"}),
    [](const auto& row) { return std::string(row.param.label); });

// Answers that other clients accept although their statistics are cut short: the names
// and the adapter address when present, and a note.
struct ShortStatisticsCase {
    const char* label;
    Bytes statistics;
    const char* mac;
    const char* note;
};

class ShortStatisticsTest : public ::testing::TestWithParam<ShortStatisticsCase> {};

TEST_P(ShortStatisticsTest, IsAnAnswerWithANote) {
    const ShortStatisticsCase& c = GetParam();
    const NodeStatusReply r = decode(nbns_test::answer(
        {}, {nbns_test::entry("PC1", 0, 0x0400), nbns_test::entry("WG", 0, 0x8400)}, c.statistics));
    EXPECT_TRUE(r.ok()) << nbns::FaultKey(r.fault).toStdString();
    ASSERT_EQ(r.names.size(), 2u);
    EXPECT_EQ(nameOf(r, r.computerName), QStringLiteral("PC1"));
    EXPECT_EQ(nameOf(r, r.workgroup), QStringLiteral("WG"));
    EXPECT_EQ(macOf(r), QLatin1StringView(c.mac));
    EXPECT_FALSE(r.statistics);
    EXPECT_EQ(r.note, QLatin1StringView(c.note));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortStatisticsTest,
    ::testing::Values(ShortStatisticsCase{"Missing", {}, "", "statistics cut short: 0 of 46 bytes"},
                      ShortStatisticsCase{"FiveBytes",
                                          Bytes(kWithMac.begin(), kWithMac.begin() + 5), "",
                                          "statistics cut short: 5 of 46 bytes"},
                      ShortStatisticsCase{"MacOnly", Bytes(kWithMac.begin(), kWithMac.begin() + 6),
                                          "000C290A1B2C", "statistics cut short: 6 of 46 bytes"},
                      ShortStatisticsCase{"CutAfterMac", kWithMac, "000C290A1B2C",
                                          "statistics cut short: 8 of 46 bytes"}),
    [](const auto& row) { return std::string(row.param.label); });

// Which names are the computer's, its aliases, the workgroup and a user, on answers as
// Windows and Samba give them.
struct MeaningCase {
    const char* label;
    std::vector<Bytes> entries;
    const char* computer;
    QStringList aliases;
    const char* workgroup;
    const char* user;
};

class NameMeaningTest : public ::testing::TestWithParam<MeaningCase> {};

TEST_P(NameMeaningTest, FirstComputerNameAliasesAndUser) {
    const MeaningCase& c = GetParam();
    const NodeStatusReply r = decode(nbns_test::answer({}, c.entries, nbns_test::statistics()));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(nameOf(r, r.computerName), QLatin1StringView(c.computer));
    EXPECT_EQ(aliasesOf(r), c.aliases);
    EXPECT_EQ(nameOf(r, r.workgroup), QLatin1StringView(c.workgroup));
    EXPECT_EQ(nameOf(r, r.user), QLatin1StringView(c.user));
}

const Bytes kMsBrowse = {0x01, 0x02, '_', '_', 'M', 'S',  'B',  'R',  'O',
                         'W',  'S',  'E', '_', '_', 0x02, 0x01, 0x84, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Cases, NameMeaningTest,
    ::testing::Values(
        MeaningCase{
            "NmbdWithAliasesAndMasterBrowser",
            {nbns_test::entry("HOST01", 0x00, 0x0400), nbns_test::entry("HOST01", 0x03, 0x0400),
             nbns_test::entry("HOST01", 0x20, 0x0400), nbns_test::entry("FILES", 0x00, 0x0400),
             nbns_test::entry("FILES", 0x03, 0x0400), nbns_test::entry("FILES", 0x20, 0x0400),
             nbns_test::entry("PRINT", 0x00, 0x0400), nbns_test::entry("PRINT", 0x03, 0x0400),
             nbns_test::entry("PRINT", 0x20, 0x0400), kMsBrowse,
             nbns_test::entry("LABGROUP", 0x00, 0x8400), nbns_test::entry("LABGROUP", 0x1D, 0x0400),
             nbns_test::entry("LABGROUP", 0x1E, 0x8400)},
            "HOST01",
            {"FILES", "PRINT"},
            "LABGROUP",
            ""},
        MeaningCase{
            "WindowsWithLoggedOnUser",
            {nbns_test::entry("WINPC", 0x00, 0x6400), nbns_test::entry("WORKGROUP", 0x00, 0xE400),
             nbns_test::entry("WINPC", 0x20, 0x6400), nbns_test::entry("WINPC", 0x03, 0x6400),
             nbns_test::entry("ALICE", 0x03, 0x6400)},
            "WINPC",
            {},
            "WORKGROUP",
            "ALICE"},
        MeaningCase{
            "UserListedBeforeTheComputer",
            {nbns_test::entry("ALICE", 0x03, 0x6400), nbns_test::entry("WINPC", 0x03, 0x6400),
             nbns_test::entry("WINPC", 0x00, 0x6400)},
            "WINPC",
            {},
            "",
            "ALICE"},
        MeaningCase{
            "NoUserLoggedOn",
            {nbns_test::entry("WINPC", 0x00, 0x6400), nbns_test::entry("WINPC", 0x03, 0x6400)},
            "WINPC",
            {},
            "",
            ""},
        MeaningCase{
            "IisNameIsNoComputerNameNorAlias",
            {nbns_test::entry("IS~WINPC", 0x00, 0x6400), nbns_test::entry("WINPC", 0x00, 0x6400),
             nbns_test::entry("IS~WINPC", 0x03, 0x6400)},
            "WINPC",
            {},
            "",
            ""},
        MeaningCase{
            "SameNameTwiceIsNoAlias",
            {nbns_test::entry("WINPC", 0x00, 0x6400), nbns_test::entry("WINPC", 0x00, 0x6600)},
            "WINPC",
            {},
            "",
            ""},
        MeaningCase{
            "GroupThreeIsNoUser",
            {nbns_test::entry("WINPC", 0x00, 0x6400), nbns_test::entry("TEAM", 0x03, 0xE400)},
            "WINPC",
            {},
            "",
            ""},
        // Names told apart by their bytes where the list shows the same text, or where
        // their text reads like a suffix or type.
        MeaningCase{
            "ControlByteIsNotItsDot",
            {nbns_test::entry("PC\nA", 0x00, 0x0400), nbns_test::entry("PC.A", 0x00, 0x0400),
             nbns_test::entry("PC.A", 0x03, 0x0400), nbns_test::entry("PC\x01", 0x03, 0x0400)},
            "PC\nA",
            {"PC.A"},
            "",
            "PC\x01"},
        MeaningCase{
            "TextReadingLikeSuffixAndType",
            {nbns_test::entry("<00> UNIQUE", 0x20, 0x0400), nbns_test::entry("<00>", 0x03, 0x8400),
             nbns_test::entry("HOST<00>", 0x00, 0x0400), nbns_test::entry("GROUP", 0x00, 0x0400)},
            "HOST<00>",
            {"GROUP"},
            "",
            ""},
        MeaningCase{
            "UserWithoutComputerName",
            {nbns_test::entry("WORKGROUP", 0x00, 0xE400), nbns_test::entry("BOB", 0x03, 0x6400)},
            "",
            {},
            "WORKGROUP",
            "BOB"}),
    [](const auto& row) { return std::string(row.param.label); });

// Answers read side by side with another decoder: where NUM_NAMES holds, how far questions
// and names reach, and every departure from RFC 1002's shape that is still an answer, said
// in the note. None lists a name from anywhere but the answer's RDATA.
struct ShapeCase {
    const char* label;
    Bytes datagram;
    DecodeFault fault;
    QStringList names;
    std::optional<int> numNames;  // none: the record's NUM_NAMES was not read
    const char* mac;
    bool statistics;
    const char* note;
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, ListsOnlyWhatTheAnswerHoldsAndSaysEachDeparture) {
    const ShapeCase& c = GetParam();
    const NodeStatusReply r = decode(c.datagram);
    EXPECT_EQ(r.fault, c.fault) << nbns::FaultKey(r.fault).toStdString();
    QStringList names;
    for (const nbns::NameEntry& name : r.names) {
        names << nbns_test::latin1(name.trimmed());
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(r.record ? r.record->numNames : std::nullopt, c.numNames);
    EXPECT_EQ(macOf(r), QLatin1StringView(c.mac));
    EXPECT_EQ(r.statistics.has_value(), c.statistics);
    EXPECT_EQ(r.note, QLatin1StringView(c.note));
}

using nbns_test::concat;
using nbns_test::cut;
using nbns_test::patched;

const Bytes kUnitId = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// The first `size` bytes of statistics: the adapter address, then counters 01, 02, 03...
Bytes counters(std::size_t size) {
    Bytes statistics = kUnitId;
    for (std::uint8_t b = 1; statistics.size() < 46; ++b) {
        statistics.push_back(b);
    }
    statistics.resize(size);
    return statistics;
}

// HOST01 <00> and WORKGROUP <00> group, then `size` bytes of statistics; RDLENGTH as
// given, else what follows it.
Bytes twoNames(std::size_t size, std::optional<std::uint16_t> rdLength = std::nullopt) {
    const Bytes statistics = counters(size);
    return nbns_test::answer(
        {.rdLength = rdLength},
        {nbns_test::entry("HOST01", 0x00, 0x0400), nbns_test::entry("WORKGROUP", 0x00, 0x8400)},
        statistics);
}

// The answer after a question, the header's QDCOUNT `count`: the question our request
// asks, its name given.
Bytes withQuestion(const Bytes& answer, const Bytes& questionName, std::uint16_t count = 1) {
    return concat({patched(cut(answer, 12), 4, {0, static_cast<std::uint8_t>(count)}),
                   questionName,
                   {0x00, 0x21, 0x00, 0x01},
                   Bytes(answer.begin() + 12, answer.end())});
}

const Bytes kWildcard = concat({{0x20, 'C', 'K'}, Bytes(30, 'A'), {0x00}});

// The answer with RR_NAME (the 34-byte wildcard at offset 12) replaced.
Bytes withAnswerName(const Bytes& answer, const Bytes& name, std::size_t at = 12) {
    return concat({cut(answer, at), name, Bytes(answer.begin() + at + 34, answer.end())});
}

// A scope of labels of `size` letters after the wildcard's 32 letters.
Bytes withScope(std::initializer_list<std::uint8_t> sizes) {
    Bytes name(kWildcard.begin(), kWildcard.end() - 1);
    for (const std::uint8_t size : sizes) {
        name.push_back(size);
        name.insert(name.end(), size, 'S');
    }
    name.push_back(0);
    return name;
}

// GOODHOST <00> <20> and WORKGROUP <00> group, then the statistics: read from the first
// entry, the adapter address would be "GOODHO".
Bytes threeGoodHostNames() {
    return nbns_test::answer(
        {},
        {nbns_test::entry("GOODHOST", 0x00, 0x0400), nbns_test::entry("GOODHOST", 0x20, 0x0400),
         nbns_test::entry("WORKGROUP", 0x00, 0x8400)},
        counters(46));
}

const QStringList kTwo = {"HOST01", "WORKGROUP"};
const Bytes kAnswer = twoNames(46);

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeTest,
    ::testing::Values(
        // All that NUM_NAMES claims lies inside RDATA: it holds, whatever the rest is.
        ShapeCase{"StatisticsCutTo28", twoNames(28), DecodeFault::None, kTwo, 2, "001A2B3C4D5E",
                  false, "statistics cut short: 28 of 46 bytes"},
        ShapeCase{"StatisticsCutTo27", twoNames(27), DecodeFault::None, kTwo, 2, "001A2B3C4D5E",
                  false, "statistics cut short: 27 of 46 bytes"},
        ShapeCase{"StatisticsCutTo10", twoNames(10), DecodeFault::None, kTwo, 2, "001A2B3C4D5E",
                  false, "statistics cut short: 10 of 46 bytes"},
        ShapeCase{"DatagramEndsInStatisticsRdlengthWhole", cut(twoNames(46), 57 + 36 + 10),
                  DecodeFault::None, kTwo, 2, "001A2B3C4D5E", false,
                  "statistics cut short: 10 of 46 bytes"},
        ShapeCase{"RdlengthReachesPastWholeStatistics", twoNames(46, 1 + 36 + 46 + 10),
                  DecodeFault::None, kTwo, 2, "001A2B3C4D5E", true,
                  "RDLENGTH reaches 10 bytes past the datagram"},
        // The statistics are RDATA's last 46 bytes: when NUM_NAMES under-claims, or bytes
        // stand before them, the adapter address is read where it lies, never from names.
        ShapeCase{"NumNamesZeroWithThreeEntries",
                  withNumNames(threeGoodHostNames(), 0),
                  DecodeFault::None,
                  {},
                  0,
                  "001A2B3C4D5E",
                  true,
                  "54 bytes between the entries and the statistics"},
        ShapeCase{"NumNamesOneOfTwo", withNumNames(twoNames(46), 1), DecodeFault::None,
                  QStringList{"HOST01"}, 1, "001A2B3C4D5E", true,
                  "18 bytes between the entries and the statistics"},
        ShapeCase{"TwoBytesBeforeStatisticsInRdata", concat({twoNames(46, 1 + 36 + 48), {0, 0}}),
                  DecodeFault::None, kTwo, 2, "2B3C4D5E0102", true,
                  "2 bytes between the entries and the statistics"},
        ShapeCase{"UnderClaimAfterAQuestion",
                  withQuestion(withNumNames(threeGoodHostNames(), 0), kWildcard),
                  DecodeFault::None,
                  {},
                  0,
                  "001A2B3C4D5E",
                  true,
                  "QDCOUNT is 1; 54 bytes between the entries and the statistics"},
        ShapeCase{"NumNamesThreeReadsTwoStatisticsAsName", withNumNames(twoNames(46), 3),
                  DecodeFault::None,
                  QStringList{"HOST01", "WORKGROUP", nbns_test::latin1(counters(15))}, 3,
                  "0D0E0F101112", false, "statistics cut short: 28 of 46 bytes"},
        // Questions before the answer are skipped; their names are never listed.
        ShapeCase{"QuestionBeforeAnswer", withQuestion(kAnswer, kWildcard), DecodeFault::None, kTwo,
                  2, "001A2B3C4D5E", true, "QDCOUNT is 1"},
        ShapeCase{"AnswerNamePointsToQuestion",
                  withAnswerName(withQuestion(kAnswer, kWildcard), {0xC0, 0x0C}, 50),
                  DecodeFault::None, kTwo, 2, "001A2B3C4D5E", true,
                  "QDCOUNT is 1; RR_NAME is a label pointer"},
        ShapeCase{"QuestionCutShort",
                  cut(withQuestion(kAnswer, kWildcard), 30),
                  DecodeFault::TruncatedQuestion,
                  {},
                  std::nullopt,
                  "",
                  false,
                  "QDCOUNT is 1"},
        ShapeCase{"QuestionTypeCutShort",
                  cut(withQuestion(kAnswer, kWildcard), 48),
                  DecodeFault::TruncatedQuestion,
                  {},
                  std::nullopt,
                  "",
                  false,
                  "QDCOUNT is 1"},
        ShapeCase{"QuestionCountWithoutQuestion",
                  patched(kAnswer, 4, {0, 1}),
                  DecodeFault::NotNbstat,
                  {},
                  std::nullopt,
                  "",
                  false,
                  "QDCOUNT is 1; RR_NAME is not first-level encoded"},
        ShapeCase{"QuestionNameLoops",
                  withQuestion(kAnswer, {0xC0, 0x0C}),
                  DecodeFault::NamePointerLoop,
                  {},
                  std::nullopt,
                  "",
                  false,
                  "QDCOUNT is 1"},
        // RR_NAME must be a name that ends inside the datagram.
        ShapeCase{"PointerPastTheEnd",
                  withAnswerName(kAnswer, {0xC0, 0xFF}),
                  DecodeFault::NamePointerPastEnd,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""},
        ShapeCase{"PointerToItself",
                  withAnswerName(kAnswer, {0xC0, 0x0C}),
                  DecodeFault::NamePointerLoop,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""},
        ShapeCase{"PointersToEachOther",
                  withAnswerName(kAnswer, {0xC0, 0x0E, 0xC0, 0x0C}),
                  DecodeFault::NamePointerLoop,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""},
        ShapeCase{"ReservedLabelType40",
                  patched(kAnswer, 12, {0x40}),
                  DecodeFault::ReservedLabel,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""},
        ShapeCase{"ReservedLabelType80",
                  patched(kAnswer, 12, {0x80}),
                  DecodeFault::ReservedLabel,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""},
        ShapeCase{"ReservedLabelAtTheEnd",
                  patched(kAnswer, 45, {0x41}),
                  DecodeFault::ReservedLabel,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""},
        ShapeCase{"NameOver255Bytes",
                  withAnswerName(kAnswer, withScope({63, 63, 63, 29})),
                  DecodeFault::NameTooLong,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""},
        ShapeCase{"Name255Bytes", withAnswerName(kAnswer, withScope({63, 63, 63, 28})),
                  DecodeFault::None, kTwo, 2, "001A2B3C4D5E", true, ""},
        // Accepted, each departure said.
        ShapeCase{"NameNotFirstLevelEncoded",
                  withAnswerName(kAnswer, concat({{0x07}, nbns_test::ascii("WORKGRP"), {0x00}})),
                  DecodeFault::None, kTwo, 2, "001A2B3C4D5E", true,
                  "RR_NAME is not first-level encoded"},
        ShapeCase{"LetterPastP", patched(kAnswer, 13, {'Q'}), DecodeFault::None, kTwo, 2,
                  "001A2B3C4D5E", true, "RR_NAME is not first-level encoded"},
        ShapeCase{"BytesAfterRdata", concat({kAnswer, {0xDE, 0xAD}}), DecodeFault::None, kTwo, 2,
                  "001A2B3C4D5E", true, "2 bytes after RDATA"},
        ShapeCase{"AuthorityAndAdditionalCounts", patched(kAnswer, 8, {0, 1, 0, 2}),
                  DecodeFault::None, kTwo, 2, "001A2B3C4D5E", true, "NSCOUNT is 1; ARCOUNT is 2"},
        ShapeCase{"AncountAllOnes", patched(kAnswer, 6, {0xFF, 0xFF}), DecodeFault::None, kTwo, 2,
                  "001A2B3C4D5E", true, "ANCOUNT is 65535"},
        ShapeCase{"TruncationBit", patched(kAnswer, 2, {0x86}), DecodeFault::None, kTwo, 2,
                  "001A2B3C4D5E", true, "TC set"},
        // A record field not read stays unread.
        ShapeCase{"WrongTypeLeavesNumNamesUnread",
                  nbns_test::answer({.type = 0x0020}, 6, {}, nbns_test::statistics()),
                  DecodeFault::NotNbstat,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""},
        ShapeCase{"WrongClassLeavesNumNamesUnread",
                  nbns_test::answer({.rrClass = 0x0003}, 6, {}, nbns_test::statistics()),
                  DecodeFault::WrongClass,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""},
        ShapeCase{"RdlengthZero",
                  patched(kAnswer, 54, {0, 0}),
                  DecodeFault::ShortRecord,
                  {},
                  std::nullopt,
                  "",
                  false,
                  ""}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(NodeStatusDecoder, FaultKeepsHeaderFacts) {
    const NodeStatusReply r = decode(nbns_test::answer({.word = 0x8403}, {}, {}));
    ASSERT_TRUE(r.header);
    EXPECT_EQ(r.header->rcode, 3);
    EXPECT_FALSE(r.record);
}

TEST(NodeStatusDecoder, NoNamesWithStatistics) {
    const NodeStatusReply r = decode(nbns_test::answer({}, {}, nbns_test::statistics()));
    EXPECT_EQ(r.fault, DecodeFault::None);
    EXPECT_TRUE(r.names.empty());
    EXPECT_TRUE(r.statistics);
    EXPECT_TRUE(!r.computerName && !r.workgroup && !r.user);
}

struct DescribeCase {
    const char* label;
    const char* name;
    std::uint8_t suffix;
    bool group;
    const char* computer;
    const char* use;
};

class DescribeNameTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeNameTest, UsesReferenceTables) {
    const DescribeCase& c = GetParam();
    const NodeStatusReply r =
        decode(nbns_test::answer({},
                                 {nbns_test::entry(c.computer, 0x00, 0x0400),
                                  nbns_test::entry(c.name, c.suffix, c.group ? 0x8400 : 0x0400)},
                                 nbns_test::statistics()));
    ASSERT_EQ(r.names.size(), 2u);
    EXPECT_EQ(useOf(r, r.names[1]), QString::fromUtf8(c.use));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescribeNameTest,
    ::testing::Values(
        DescribeCase{"ComputerMessenger", "PC1            ", 0x03, false, "PC1",
                     "メッセンジャー・サービス"},
        DescribeCase{"UserMessenger", "BOB            ", 0x03, false, "PC1",
                     "メッセンジャー・サービス"},
        DescribeCase{"DomainMasterBrowser", "DOM            ", 0x1B, false, "PC1",
                     "ドメイン・マスタ・ブラウザ"},
        DescribeCase{"DomainMasterBrowser1D", "DOM            ", 0x1D, false, "PC1",
                     "マスタ・ブラウザ"},
        DescribeCase{"LotusNotesServer", "PC1            ", 0x2B, false, "PC1",
                     "Lotus Notes Server Service"},
        DescribeCase{"IrisNameServer", "IRISNAMESERVER ", 0x33, true, "PC1", "Lotus Notes"},
        DescribeCase{"ForteGateway", "Forte_$ND800ZA ", 0x20, false, "PC1",
                     "DCA IrmaLan Gateway Server Service"},
        DescribeCase{"FileServerNotForte", "PC1            ", 0x20, false, "PC1",
                     "ファイル・サーバ・サービス"},
        DescribeCase{"GroupBitMatters", "PC1            ", 0x20, true, "PC1", "unknown"},
        DescribeCase{"UnknownSuffix", "PC1            ", 0xEE, false, "PC1", "unknown"},
        DescribeCase{"IisPrefix", "IS~PC1", 0x00, false, "PC1",
                     "IIS（Internet Information Services）"},
        // The master browser's name is its bytes, not the dots a list shows for them.
        DescribeCase{"DotsAreNotMasterBrowser", "..__MSBROWSE__.", 0x01, true, "PC1", "unknown"},
        DescribeCase{"MasterBrowser", "\x01\x02__MSBROWSE__\x02", 0x01, true, "PC1",
                     "マスタ・ブラウザ"}),
    [](const auto& row) { return std::string(row.param.label); });

}  // namespace
