#include "nbns/name_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/qstring_printer.h"

namespace nbns {
namespace {

struct HexCase {
    const char* label;
    std::vector<std::uint8_t> bytes;
    char separator;
    QString text;
};

class BytesToHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(BytesToHexTest, WritesUppercaseDigitsJoinedBySeparator) {
    EXPECT_EQ(BytesToHex(GetParam().bytes, GetParam().separator), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BytesToHexTest,
    ::testing::Values(HexCase{"TwoBytes", {0x0F, 0xA0}, '-', QStringLiteral("0F-A0")},
                      HexCase{"OneByteNoDash", {0x1B}, '-', QStringLiteral("1B")},
                      HexCase{"ZeroByte", {0x00}, '-', QStringLiteral("00")},
                      HexCase{"Empty", {}, '-', QString()},
                      HexCase{"AllDigits",
                              {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
                              '-',
                              QStringLiteral("01-23-45-67-89-AB-CD-EF")},
                      HexCase{"NoSeparator", {0x00, 0x1A, 0xFF}, '\0', QStringLiteral("001AFF")},
                      HexCase{"Colons", {0x00, 0x1A, 0xFF}, ':', QStringLiteral("00:1A:FF")}),
    [](const auto& row) { return std::string(row.param.label); });

NameEntry entry(const char (&name)[16], std::uint8_t suffix, std::uint16_t flags) {
    NameEntry e;
    std::copy_n(name, kNameBytes, e.rawName.begin());
    e.suffix = suffix;
    e.flags = flags;
    return e;
}

struct StateCase {
    const char* label;
    std::uint8_t flagByte;
    NameState state;
};

class NameStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(NameStateTest, LastSetBitWins) {
    const auto flags = static_cast<std::uint16_t>(GetParam().flagByte << 8);
    EXPECT_EQ(entry("HOST           ", 0x00, flags).state(), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameStateTest,
    ::testing::Values(StateCase{"NoBit", 0x00, NameState::None},
                      StateCase{"UntestedBitsOnly", 0xE1, NameState::None},
                      StateCase{"Deregistering", 0x10, NameState::Deregistering},
                      StateCase{"Conflict", 0x08, NameState::Conflict},
                      StateCase{"Active", 0x04, NameState::Registered},
                      StateCase{"Permanent", 0x02, NameState::Permanent},
                      StateCase{"ConflictOverDeregistering", 0x18, NameState::Conflict},
                      StateCase{"ActiveOverConflict", 0x0C, NameState::Registered},
                      StateCase{"PermanentOverAll", 0x1E, NameState::Permanent}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(NameEntry, FlagsAsNamedBits) {
    const NameEntry h = entry("HOST           ", 0x20, 0xE400);
    EXPECT_TRUE(h.group());
    EXPECT_EQ(h.ownerNodeType(), 'H');
    EXPECT_TRUE(h.active());
    EXPECT_FALSE(h.permanent());
    const NameEntry p = entry("HOST           ", 0x20, 0x2A00);
    EXPECT_FALSE(p.group());
    EXPECT_EQ(p.ownerNodeType(), 'P');
    EXPECT_TRUE(p.conflict());
    EXPECT_TRUE(p.permanent());
}

TEST(NameEntry, FromWireKeepsBytesSuffixAndFlags) {
    const std::uint8_t wire[kEntrySize] = {'P', 'C', '\n', 'X', ' ', ' ', ' ',  ' ',  ' ',
                                           ' ', ' ', ' ',  ' ', ' ', ' ', 0x1D, 0x64, 0x01};
    const NameEntry e = NameEntry::FromWire(wire);
    EXPECT_EQ(e, entry("PC\nX           ", 0x1D, 0x6401));
}

TEST(NameEntry, TrimmedDropsPaddingSpacesOnly) {
    const NameEntry e = entry("  \tHOST\x01       ", 0x00, 0);
    const auto trimmed = e.trimmed();
    EXPECT_EQ(std::string(trimmed.begin(), trimmed.end()), "\tHOST\x01");
    EXPECT_TRUE(entry("               ", 0x00, 0).trimmed().empty());
}

TEST(NameEntry, NamesComputerByTypeAndBytes) {
    EXPECT_TRUE(entry("HOST           ", 0x00, 0x0400).namesComputer());
    EXPECT_FALSE(entry("HOST           ", 0x00, 0x8400).namesComputer()) << "group";
    EXPECT_FALSE(entry("HOST           ", 0x20, 0x0400).namesComputer()) << "suffix";
    EXPECT_FALSE(entry("IS~HOST        ", 0x00, 0x0400).namesComputer()) << "IIS";
    EXPECT_TRUE(entry(" IS~HOST       ", 0x00, 0x0400).namesComputer()) << "prefix not at start";
    // Text that reads like a suffix or type is only bytes of the name.
    EXPECT_FALSE(entry("<00> UNIQUE    ", 0x20, 0x0400).namesComputer());
}

TEST(TrimSpaces, TrimsU0020Only) {
    EXPECT_EQ(TrimSpaces(u"  \tHOST\u3000  "), QStringLiteral("\tHOST\u3000"));
    EXPECT_EQ(TrimSpaces(u"   "), QString());
}

}  // namespace
}  // namespace nbns
