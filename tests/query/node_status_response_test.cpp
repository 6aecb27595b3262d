#include "query/node_status_response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "name_row_printer.h"
#include "support/captures/captures.h"
#include "support/nbns_datagram.h"
#include "support/qstring_printer.h"

namespace basNetBios {
namespace {

using nbns_test::Bytes;
using nbns_test::entry;
using nbns_test::statistics;

// The head of our request's answer. RDLENGTH is nmbd's whatever follows: the window's
// reading takes the entries and statistics from NUM_NAMES on and never looks at it.
nbns_test::Head Head(std::uint16_t transactionId = 0x3039, std::uint16_t flags = 0x8400) {
    return {.transactionId = transactionId, .word = flags, .rdLength = 0x0089};
}

Bytes Answer(const std::vector<Bytes>& entries, const Bytes& tail = statistics()) {
    return nbns_test::answer(Head(), entries, tail);
}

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
         Answer({entry("HOST", 0x00, 0x0400)}),
         {kHostRow},
         QStringLiteral("HOST"),
         kNoMac},
        {"GroupActive",
         Answer({entry("LABGROUP", 0x00, 0x8400)}),
         {Row(Padded(QStringLiteral("LABGROUP")), "<00>", "GROUP", "Registered")},
         QString(),
         kNoMac},
        {"PermanentOverActive",
         Answer({entry("HOST", 0x20, 0x0600)}),
         {Row(Padded(QStringLiteral("HOST")), "<20>", "UNIQUE", "Permanent Name")},
         QString(),
         kNoMac},
        {"ConflictOverDeregistering",
         Answer({entry("HOST", 0x20, 0x1800)}),
         {Row(Padded(QStringLiteral("HOST")), "<20>", "UNIQUE", "Name Conflict")},
         QString(),
         kNoMac},
        {"Deregistering",
         Answer({entry("HOST", 0x20, 0x1000)}),
         {Row(Padded(QStringLiteral("HOST")), "<20>", "UNIQUE", "DeRegistering")},
         QString(),
         kNoMac},
        {"StateStartsEmptyForEachEntry",
         Answer({entry("A", 0x20, 0x1000), entry("B", 0x20, 0x0000), entry("C", 0x20, 0x0600),
                 entry("D", 0x20, 0x6000)}),
         {Row(Padded(QStringLiteral("A")), "<20>", "UNIQUE", "DeRegistering"),
          Row(Padded(QStringLiteral("B")), "<20>", "UNIQUE", ""),
          Row(Padded(QStringLiteral("C")), "<20>", "UNIQUE", "Permanent Name"),
          Row(Padded(QStringLiteral("D")), "<20>", "UNIQUE", "")},
         QString(),
         kNoMac},
        {"ReservedFlagBitsNotRead",
         Answer({entry("A", 0x20, 0x04FF), entry("B", 0x20, 0x81FF)}),
         {Row(Padded(QStringLiteral("A")), "<20>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("B")), "<20>", "GROUP", "")},
         QString(),
         kNoMac},
        {"SuffixInHex",
         Answer({entry("A", 0x0F, 0x0400), entry("B", 0x1B, 0x0400), entry("C", 0xA0, 0x0400)}),
         {Row(Padded(QStringLiteral("A")), "<0F>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("B")), "<1B>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("C")), "<A0>", "UNIQUE", "Registered")},
         QString(),
         kNoMac},
        {"ControlBytesShowAsDotsSpacesStay",
         Answer({entry("HO\x07ST\x00\x1F MY"sv, 0x00, 0x0400)}),
         {Row(Padded(QStringLiteral("HO.ST.. MY")), "<00>", "UNIQUE", "Registered")},
         QStringLiteral("HO.ST.. MY"),
         kNoMac},
        {"LastQualifyingEntryNamesComputer",
         Answer({entry("FIRST", 0x00, 0x0400), entry("  SECOND", 0x00, 0x0400),
                 entry("THIRD", 0x00, 0x8400)}),
         {Row(Padded(QStringLiteral("FIRST")), "<00>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("  SECOND")), "<00>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("THIRD")), "<00>", "GROUP", "Registered")},
         QStringLiteral("SECOND"),
         kNoMac},
        {"IsTildeNameListedNotComputer",
         Answer({entry("HOST", 0x00, 0x0400), entry("is~host", 0x00, 0x0400),
                 entry("IS~HOST", 0x00, 0x0400)}),
         {kHostRow, Row(Padded(QStringLiteral("is~host")), "<00>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("IS~HOST")), "<00>", "UNIQUE", "Registered")},
         QStringLiteral("is~host"),
         kNoMac},
        {"NoUniqueZeroLeavesComputerEmpty",
         Answer({entry("LABGROUP", 0x00, 0x8400), entry("HOST", 0x20, 0x0400),
                 entry("HOST", 0x03, 0x0400)}),
         {Row(Padded(QStringLiteral("LABGROUP")), "<00>", "GROUP", "Registered"),
          Row(Padded(QStringLiteral("HOST")), "<20>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("HOST")), "<03>", "UNIQUE", "Registered")},
         QString(),
         kNoMac},
        {"MacFollowsEntries",
         Answer({entry("HOST", 0x00, 0x0400)}, statistics({0x00, 0x0C, 0x29, 0x0A, 0x1B, 0x2C})),
         {kHostRow},
         QStringLiteral("HOST"),
         QStringLiteral("000C290A1B2C")},
        {"NoNamesMacAtOffset57",
         Answer({}, statistics({0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45})),
         {},
         QString(),
         QStringLiteral("ABCDEF012345")},
        {"EndsAfterNumNamesReadsZeros",
         nbns_test::answer(Head(), 2, {}, {}),
         {Row(kMissingName, "<00>", "UNIQUE", ""), Row(kMissingName, "<00>", "UNIQUE", "")},
         kMissingName,
         kNoMac},
        {"MaximumNamesShortBody", nbns_test::answer(Head(), 255, {entry("HOST", 0x00, 0x0400)}, {}),
         MaximumNamesRows(), kMissingName, kNoMac},
        // ﾎｽﾄ in half-width katakana; 日本 in double-byte pairs with a lead byte 0x83 left
        // last; 0x83 0x41 (ア) as a pair; 0x83 before a space, which is no second byte.
        {"CodePage932Names",
         Answer({entry("\xCE\xBD\xC4", 0x00, 0x0400),
                 entry("\x93\xFA\x96\x7B          \x83", 0x20, 0x0400),
                 entry("\x83\x41", 0x20, 0x0400), entry("\x83 X", 0x20, 0x0400)}),
         {Row(Padded(QStringLiteral("ﾎｽﾄ")), "<00>", "UNIQUE", "Registered"),
          Row(QStringLiteral("日本          \uFFFD"), "<20>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("ア"), 14), "<20>", "UNIQUE", "Registered"),
          Row(Padded(QStringLiteral("\uFFFD X"), 15), "<20>", "UNIQUE", "Registered")},
         QStringLiteral("ﾎｽﾄ"),
         kNoMac},
        {"ForeignTransactionIdReadAlike",
         nbns_test::answer(Head(0x1234), 1, {entry("HOST", 0x00, 0x0400)}, statistics()),
         {kHostRow},
         QStringLiteral("HOST"),
         kNoMac},
        {"RequestReadAlike",
         nbns_test::answer(Head(0x3039, 0x0010), 1, {entry("HOST", 0x00, 0x0400)}, statistics()),
         {kHostRow},
         QStringLiteral("HOST"),
         kNoMac},
        {"NegativeResponseReadAlike",
         nbns_test::answer(Head(0x3039, 0x8403), 1, {entry("HOST", 0x00, 0x0400)}, statistics()),
         {kHostRow},
         QStringLiteral("HOST"),
         kNoMac},
        {"NmbdAnswer",
         nbns_test::capture("response-nmbd-to-ours"),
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
