#include "query/node_status_response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "qstring_printer.h"

namespace basNetBios {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The 56 bytes in front of NUM_NAMES, as a host answers our request.
Bytes Head(std::uint16_t transactionId = 0x3039, std::uint16_t flags = 0x8400) {
    Bytes head = {
        static_cast<std::uint8_t>(transactionId >> 8),
        static_cast<std::uint8_t>(transactionId),  // NAME_TRN_ID
        static_cast<std::uint8_t>(flags >> 8),
        static_cast<std::uint8_t>(flags),  // R, OPCODE, NM_FLAGS, RCODE
        0x00,
        0x00,
        0x00,
        0x01,  // QDCOUNT 0, ANCOUNT 1
        0x00,
        0x00,
        0x00,
        0x00,  // NSCOUNT 0, ARCOUNT 0
        0x20,
        'C',
        'K',  // RR_NAME: "*" ...
    };
    head.insert(head.end(), 30, 'A');                 // ... and 15 zero bytes
    head.insert(head.end(), {0x00,                    // root label
                             0x00, 0x21,              // RR_TYPE NBSTAT
                             0x00, 0x01,              // RR_CLASS IN
                             0x00, 0x00, 0x00, 0x00,  // TTL
                             0x00, 0x89});            // RDLENGTH
    return head;
}

// One name entry; the name is padded with spaces to its 15 bytes.
Bytes Entry(std::string_view name, std::uint8_t suffix, std::uint16_t flags) {
    Bytes entry(name.begin(), name.end());
    entry.resize(15, ' ');
    entry.push_back(suffix);
    entry.push_back(static_cast<std::uint8_t>(flags >> 8));
    entry.push_back(static_cast<std::uint8_t>(flags));
    return entry;
}

// STATISTICS: the adapter address first, then 40 bytes of counters.
Bytes Statistics(Bytes mac = Bytes(6, 0)) {
    mac.resize(46, 0);
    return mac;
}

Bytes Datagram(Bytes head, std::uint8_t numNames, const std::vector<Bytes>& entries,
               const Bytes& tail) {
    head.push_back(numNames);
    for (const Bytes& entry : entries) {
        head.insert(head.end(), entry.begin(), entry.end());
    }
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Bytes Answer(const std::vector<Bytes>& entries, const Bytes& tail = Statistics()) {
    return Datagram(Head(), static_cast<std::uint8_t>(entries.size()), entries, tail);
}

// nmbd (Samba 4.17) answering our request: HOST01 <00> <03> <20> and LABGROUP <00> <1E>.
const Bytes kNmbdAnswer = {
    0x30, 0x39, 0x84, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // header
    0x20, 0x43, 0x4b,                                                        // RR_NAME "*"
    0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41,  //
    0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41,
    0x00,                                                        // root label
    0x00, 0x21, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x89,  // NBSTAT IN, TTL, RDLENGTH
    0x05,                                                        // NUM_NAMES
    'H',  'O',  'S',  'T',  '0',  '1',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  //
    0x00, 0x04, 0x00,  // <00> unique, active
    'H',  'O',  'S',  'T',  '0',  '1',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  //
    0x03, 0x04, 0x00,  // <03> unique, active
    'H',  'O',  'S',  'T',  '0',  '1',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  //
    0x20, 0x04, 0x00,  // <20> unique, active
    'L',  'A',  'B',  'G',  'R',  'O',  'U',  'P',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  //
    0x00, 0x84, 0x00,  // <00> group, active
    'L',  'A',  'B',  'G',  'R',  'O',  'U',  'P',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  //
    0x1e, 0x84, 0x00,                                            // <1E> group, active
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // UNIT_ID: nmbd sends no MAC
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // the other statistics
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
};

QString Padded(const QString& name, qsizetype length = 15) {
    return name + QString(length - name.size(), u' ');
}

NameRow Row(const QString& name, const char* suffix, const char* type, const char* state) {
    return {name, QLatin1StringView(suffix), QLatin1StringView(type), QLatin1StringView(state)};
}

const QString kMissingName = QString(15, u'.');
const QString kNoMac = QStringLiteral("000000000000");

struct ResponseCase {
    const char* label;
    Bytes datagram;
    std::vector<NameRow> rows;
    QString computerName;
    QString macAddress;
};

const NameRow kHostRow = Row(Padded(QStringLiteral("HOST")), "<00>", "UNIQUE", "Registered");

std::vector<NameRow> MaximumNamesRows() {
    std::vector<NameRow> rows(255, Row(kMissingName, "<00>", "UNIQUE", ""));
    rows.front() = kHostRow;
    return rows;
}

std::vector<ResponseCase> Cases() {
    using namespace std::string_view_literals;
    return {
        {"UniqueActiveZeroNamesComputer",
         Answer({Entry("HOST", 0x00, 0x0400)}),
         {kHostRow},
         QStringLiteral("HOST"),
         kNoMac},
        {"GroupActive",
         Answer({Entry("LABGROUP", 0x00, 0x8400)}),
         {Row(Padded(QStringLiteral("LABGROUP")), "<00>", "GROUP", "Registered")},
         QString(),
         kNoMac},
        {"PermanentOverActive",
         Answer({Entry("HOST", 0x20, 0x0600)}),
         {Row(Padded(QStringLiteral("HOST")), "<20>", "UNIQUE", "Permanent Name")},
         QString(),
         kNoMac},
        {"ConflictOverDeregistering",
         Answer({Entry("HOST", 0x20, 0x1800)}),
         {Row(Padded(QStringLiteral("HOST")), "<20>", "UNIQUE", "Name Conflict")},
         QString(),
         kNoMac},
        {"Deregistering",
         Answer({Entry("HOST", 0x20, 0x1000)}),
         {Row(Padded(QStringLiteral("HOST")), "<20>", "UNIQUE", "DeRegistering")},
         QString(),
         kNoMac},
        {"StateStartsEmptyForEachEntry",
         Answer({Entry("A", 0x20, 0x1000), Entry("B", 0x20, 0x0000), Entry("C", 0x20, 0x0600),
                 Entry("D", 0x20, 0x6000)}),
         {Row(Padded(QStringLiteral("A")), "<20>", "UNIQUE", "DeRegistering"),
          Row(Padded(QStringLiteral("B")), "<20>", "UNIQUE", ""),
          Row(Padded(QStringLiteral("C")), "<20>", "UNIQUE", "Permanent Name"),
          Row(Padded(QStringLiteral("D")), "<20>", "UNIQUE", "")},
         QString(),
         kNoMac},
        {"ReservedFlagBitsNotRead",
         Answer({Entry("A", 0x20, 0x04FF), Entry("B", 0x20, 0x81FF)}),
         {Row(Padded(QStringLiteral("A")), "<20>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("B")), "<20>", "GROUP", "")},
         QString(),
         kNoMac},
        {"SuffixInHex",
         Answer({Entry("A", 0x0F, 0x0400), Entry("B", 0x1B, 0x0400), Entry("C", 0xA0, 0x0400)}),
         {Row(Padded(QStringLiteral("A")), "<0F>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("B")), "<1B>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("C")), "<A0>", "UNIQUE", "Registered")},
         QString(),
         kNoMac},
        {"ControlBytesShowAsDotsSpacesStay",
         Answer({Entry("HO\x07ST\x00\x1F MY"sv, 0x00, 0x0400)}),
         {Row(Padded(QStringLiteral("HO.ST.. MY")), "<00>", "UNIQUE", "Registered")},
         QStringLiteral("HO.ST.. MY"),
         kNoMac},
        {"LastQualifyingEntryNamesComputer",
         Answer({Entry("FIRST", 0x00, 0x0400), Entry("  SECOND", 0x00, 0x0400),
                 Entry("THIRD", 0x00, 0x8400)}),
         {Row(Padded(QStringLiteral("FIRST")), "<00>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("  SECOND")), "<00>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("THIRD")), "<00>", "GROUP", "Registered")},
         QStringLiteral("SECOND"),
         kNoMac},
        {"IsTildeNameListedNotComputer",
         Answer({Entry("HOST", 0x00, 0x0400), Entry("is~host", 0x00, 0x0400),
                 Entry("IS~HOST", 0x00, 0x0400)}),
         {kHostRow, Row(Padded(QStringLiteral("is~host")), "<00>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("IS~HOST")), "<00>", "UNIQUE", "Registered")},
         QStringLiteral("is~host"),
         kNoMac},
        {"NoUniqueZeroLeavesComputerEmpty",
         Answer({Entry("LABGROUP", 0x00, 0x8400), Entry("HOST", 0x20, 0x0400),
                 Entry("HOST", 0x03, 0x0400)}),
         {Row(Padded(QStringLiteral("LABGROUP")), "<00>", "GROUP", "Registered"),
          Row(Padded(QStringLiteral("HOST")), "<20>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("HOST")), "<03>", "UNIQUE", "Registered")},
         QString(),
         kNoMac},
        {"MacFollowsEntries",
         Answer({Entry("HOST", 0x00, 0x0400)}, Statistics({0x00, 0x0C, 0x29, 0x0A, 0x1B, 0x2C})),
         {kHostRow},
         QStringLiteral("HOST"),
         QStringLiteral("000C290A1B2C")},
        {"NoNamesMacAtOffset57",
         Answer({}, Statistics({0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45})),
         {},
         QString(),
         QStringLiteral("ABCDEF012345")},
        {"EndsAfterNumNamesReadsZeros",
         Datagram(Head(), 2, {}, {}),
         {Row(kMissingName, "<00>", "UNIQUE", ""), Row(kMissingName, "<00>", "UNIQUE", "")},
         kMissingName,
         kNoMac},
        {"MaximumNamesShortBody", Datagram(Head(), 255, {Entry("HOST", 0x00, 0x0400)}, {}),
         MaximumNamesRows(), kMissingName, kNoMac},
        // ﾎｽﾄ in half-width katakana; 日本 in double-byte pairs with a lead byte 0x83 left
        // last; 0x83 0x41 (ア) as a pair; 0x83 before a space, which is no second byte.
        {"CodePage932Names",
         Answer({Entry("\xCE\xBD\xC4", 0x00, 0x0400),
                 Entry("\x93\xFA\x96\x7B          \x83", 0x20, 0x0400),
                 Entry("\x83\x41", 0x20, 0x0400), Entry("\x83 X", 0x20, 0x0400)}),
         {Row(Padded(QStringLiteral("ﾎｽﾄ")), "<00>", "UNIQUE", "Registered"),
          Row(QStringLiteral("日本          \uFFFD"), "<20>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("ア"), 14), "<20>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("\uFFFD X"), 15), "<20>", "UNIQUE", "Registered")},
         QStringLiteral("ﾎｽﾄ"),
         kNoMac},
        {"ForeignTransactionIdReadAlike",
         Datagram(Head(0x1234), 1, {Entry("HOST", 0x00, 0x0400)}, Statistics()),
         {kHostRow},
         QStringLiteral("HOST"),
         kNoMac},
        {"RequestReadAlike",
         Datagram(Head(0x3039, 0x0010), 1, {Entry("HOST", 0x00, 0x0400)}, Statistics()),
         {kHostRow},
         QStringLiteral("HOST"),
         kNoMac},
        {"NegativeResponseReadAlike",
         Datagram(Head(0x3039, 0x8403), 1, {Entry("HOST", 0x00, 0x0400)}, Statistics()),
         {kHostRow},
         QStringLiteral("HOST"),
         kNoMac},
        {"NmbdAnswer",
         kNmbdAnswer,
         {Row(Padded(QStringLiteral("HOST01")), "<00>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("HOST01")), "<03>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("HOST01")), "<20>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("LABGROUP")), "<00>", "GROUP", "Registered"),
          Row(Padded(QStringLiteral("LABGROUP")), "<1E>", "GROUP", "Registered")},
         QStringLiteral("HOST01"),
         kNoMac},
    };
}

void PrintTo(const ResponseCase& c, std::ostream* out) {
    *out << c.label;
}

class ReadNodeStatusResponseTest : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ReadNodeStatusResponseTest, ReadsRowsComputerNameAndMac) {
    const ResponseCase& c = GetParam();
    ASSERT_LE(c.datagram.size(), std::size_t{kReceiveBufferSize});
    ReceiveBuffer buffer{};
    std::copy(c.datagram.begin(), c.datagram.end(), reinterpret_cast<std::uint8_t*>(buffer.data()));

    const NodeStatusTable table = ReadNodeStatusResponse(buffer);

    ASSERT_EQ(table.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(table.rows[i], c.rows[i]) << "row " << i;
    }
    EXPECT_EQ(table.computerName, c.computerName);
    EXPECT_EQ(table.macAddress, c.macAddress);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadNodeStatusResponseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace basNetBios
