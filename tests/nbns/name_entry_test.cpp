#include "nbns/name_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/qstring_printer.h"

namespace basNetBios {
namespace {

struct HexCase {
    const char* label;
    std::vector<std::uint8_t> bytes;
    QString text;
};

class BytesToHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(BytesToHexTest, WritesUppercaseDigitsJoinedByDashes) {
    EXPECT_EQ(BytesToHex(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BytesToHexTest,
    ::testing::Values(HexCase{"TwoBytes", {0x0F, 0xA0}, QStringLiteral("0F-A0")},
                      HexCase{"OneByteNoDash", {0x1B}, QStringLiteral("1B")},
                      HexCase{"ZeroByte", {0x00}, QStringLiteral("00")},
                      HexCase{"Empty", {}, QString()},
                      HexCase{"AllDigits",
                              {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
                              QStringLiteral("01-23-45-67-89-AB-CD-EF")}),
    [](const auto& row) { return std::string(row.param.label); });

struct StateCase {
    const char* label;
    std::uint8_t flagByte;
    const char* state;
};

class StateTextTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(StateTextTest, LastSetBitWins) {
    EXPECT_EQ(StateText(GetParam().flagByte), QLatin1StringView(GetParam().state));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateTextTest,
    ::testing::Values(StateCase{"NoBit", 0x00, ""}, StateCase{"UntestedBitsOnly", 0xE1, ""},
                      StateCase{"Deregistering", 0x10, "DeRegistering"},
                      StateCase{"Conflict", 0x08, "Name Conflict"},
                      StateCase{"Active", 0x04, "Registered"},
                      StateCase{"Permanent", 0x02, "Permanent Name"},
                      StateCase{"ConflictOverDeregistering", 0x18, "Name Conflict"},
                      StateCase{"ActiveOverConflict", 0x0C, "Registered"},
                      StateCase{"PermanentOverAll", 0x1E, "Permanent Name"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(ComputerNameOf, TrimsSpacesOnly) {
    const NameRow row{QStringLiteral("  \tHOST\u3000  "), QStringLiteral("<00>"),
                      QStringLiteral("UNIQUE"), QString()};
    EXPECT_EQ(ComputerNameOf(row), QStringLiteral("\tHOST\u3000"));
}

}  // namespace
}  // namespace basNetBios
