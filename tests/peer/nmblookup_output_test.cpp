// The reading of nmblookup's node status output, which the peer tests take as the
// reference: every NAME_FLAGS word must come back as its bit, or a comparison with our
// decoding would pass on wrong flags.

#include <gtest/gtest.h>

#include <QString>
#include <ostream>

#include "peer/lab.h"

namespace peer {

void PrintTo(const NmbLookupRow& row, std::ostream* out) {
    *out << '"' << row.name.toStdString() << "\" <" << std::hex << int{row.suffix} << "> flags 0x"
         << int{row.flags} << std::dec;
}

namespace {

struct Case {
    const char* label;
    const char* output;
    NmbLookupResult expected;
};

const Case kCases[] = {
    {"nmbd_answer",
     "Looking up status of 198.18.7.11\n"
     "\tHOST01          <00> -         B <ACTIVE> \n"
     "\tHOST01          <03> -         B <ACTIVE> \n"
     "\tHOST01          <20> -         B <ACTIVE> \n"
     "\tLABGROUP        <00> - <GROUP> B <ACTIVE> \n"
     "\tLABGROUP        <1e> - <GROUP> B <ACTIVE> \n"
     "\n"
     "\tMAC Address = 00-00-00-00-00-00\n"
     "\n",
     {true,
      {{"HOST01         ", 0x00, 0x04},
       {"HOST01         ", 0x03, 0x04},
       {"HOST01         ", 0x20, 0x04},
       {"LABGROUP       ", 0x00, 0x84},
       {"LABGROUP       ", 0x1E, 0x84}},
      "00-00-00-00-00-00"}},
    // Node types P, M, H in bits 0x60; every state word; a name with a space inside and
    // a "." where a control byte was; a lowercase MAC comes back uppercase.
    {"every_flag_word",
     "Looking up status of 198.18.7.12\n"
     "\tMY PC           <1b> - <GROUP> H <CONFLICT> <PERMANENT> \n"
     "\tOLD.NAME        <00> -         P <DEREGISTERING> \n"
     "\tMIDDLE          <20> -         M <ACTIVE> <PERMANENT> \n"
     "\n"
     "\tMAC Address = 0a-1b-2c-3d-4e-5f\n",
     {true,
      {{"MY PC          ", 0x1B, 0xEA},
       {"OLD.NAME       ", 0x00, 0x30},
       {"MIDDLE         ", 0x20, 0x46}},
      "0A-1B-2C-3D-4E-5F"}},
    {"no_reply",
     "Looking up status of 198.18.7.14\n"
     "No reply from 198.18.7.14\n\n",
     {false, {}, ""}},
    {"nothing", "", {false, {}, ""}},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.label;
}

class NmbLookupOutputTest : public ::testing::TestWithParam<Case> {};

TEST_P(NmbLookupOutputTest, ReadsRowsFlagsAndMac) {
    const Case& c = GetParam();
    const NmbLookupResult result = parseNmbLookup(QString::fromLatin1(c.output));
    EXPECT_EQ(result.answered, c.expected.answered);
    EXPECT_EQ(result.rows, c.expected.rows);
    EXPECT_EQ(result.macAddress.toStdString(), c.expected.macAddress.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Outputs, NmbLookupOutputTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace peer
