// The holders of unique names over more hosts than the index first has room for: every
// name is still found after the index has grown, and only by all of its bytes.

#include "inventory/name_holders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cli::NameHolders;

nbns::NameEntry unique(const std::string& text, std::uint8_t suffix) {
    nbns::NameEntry entry;
    entry.rawName.fill(' ');
    text.copy(reinterpret_cast<char*>(entry.rawName.data()), entry.rawName.size());
    entry.suffix = suffix;
    entry.flags = 0x0400;
    return entry;
}

std::string hostName(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "PC-%05d", i);
    return text;
}

TEST(NameHolders, FoundAfterTheIndexGrewByEveryByte) {
    NameHolders holders;
    constexpr int kHosts = 5000;  // 10,000 names: the index grows from 1,024 slots to 16,384
    for (int i = 0; i < kHosts; ++i) {
        nbns::NodeStatusReply reply;
        reply.names = {unique(hostName(i), 0x00), unique(hostName(i), 0x20)};
        EXPECT_TRUE(holders.add(static_cast<std::uint32_t>(i), reply).empty()) << i;
    }
    nbns::NodeStatusReply clone;
    clone.names = {unique(hostName(0), 0x00), unique(hostName(1234), 0x00),
                   unique(hostName(4999), 0x20), unique(hostName(4999), 0x03),
                   unique("PC-0123", 0x00)};  // a prefix of PC-01234: another name
    const std::vector<NameHolders::Shared> shared = holders.add(9000, clone);
    ASSERT_EQ(shared.size(), 3u);
    const std::pair<std::size_t, std::uint32_t> expected[] = {{0, 0}, {1, 1234}, {2, 4999}};
    for (std::size_t i = 0; i < shared.size(); ++i) {
        EXPECT_EQ(shared[i].index, expected[i].first);
        EXPECT_EQ(shared[i].earlier, std::vector<std::uint32_t>{expected[i].second});
    }
    const std::vector<NameHolders::Conflict> conflicts = holders.conflicts();
    ASSERT_EQ(conflicts.size(), 3u);
    EXPECT_EQ(conflicts[1].addresses, (std::vector<std::uint32_t>{1234, 9000}));
    EXPECT_EQ(conflicts[2].name.back(), 0x20);
}

}  // namespace
