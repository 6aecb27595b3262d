#include "nbns/node_status_request.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace basNetBios {
namespace {

// The request as it goes on the wire (captured from a real exchange with Samba nmbd).
constexpr std::uint8_t kExpectedRequest[] = {
    0x30, 0x39,                                          // NAME_TRN_ID 12345
    0x00, 0x10,                                          // R = 0, OPCODE query, NM_FLAGS B, RCODE 0
    0x00, 0x01,                                          // QDCOUNT
    0x00, 0x00,                                          // ANCOUNT
    0x00, 0x00,                                          // NSCOUNT
    0x00, 0x00,                                          // ARCOUNT
    0x20,                                                // label length 32
    'C',  'K',                                           // "*" (0x2A)
    'A',  'A',  'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',  // 15 zero bytes
    'A',  'A',  'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',  //
    'A',  'A',  'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',  //
    0x00,                                                // root label: no scope identifier
    0x00, 0x21,                                          // QUESTION_TYPE NBSTAT
    0x00, 0x01,                                          // QUESTION_CLASS IN
};

TEST(NodeStatusRequest, IsTheFiftyBytesOnTheWire) {
    const auto& request = NodeStatusRequest();
    ASSERT_EQ(request.size(), sizeof kExpectedRequest);
    EXPECT_TRUE(std::equal(request.begin(), request.end(), std::begin(kExpectedRequest)));
}

// Reading the label back through RFC 1001's first-level encoding gives the wildcard name.
TEST(NodeStatusRequest, LabelDecodesToWildcardName) {
    const auto& request = NodeStatusRequest();
    ASSERT_EQ(request[12], 32);
    std::array<std::uint8_t, 16> name{};
    for (std::size_t i = 0; i < name.size(); ++i) {
        const int high = request[13 + 2 * i] - 'A';
        const int low = request[14 + 2 * i] - 'A';
        ASSERT_TRUE(high >= 0 && high < 16 && low >= 0 && low < 16) << "letter pair " << i;
        name[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    EXPECT_EQ(name[0], '*');
    EXPECT_TRUE(std::all_of(name.begin() + 1, name.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace basNetBios
