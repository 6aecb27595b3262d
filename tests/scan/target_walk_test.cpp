// The walks of a target list: the given order, the random permutation and the shares of
// either, as the addresses they give.

#include "scan/target_walk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using cli::TargetList;
using cli::TargetOrder;
using cli::TargetSelection;
using cli::TargetWalk;

TargetList listOf(const std::vector<const char*>& words) {
    TargetList targets([](const QString&) { return std::nullopt; });
    for (const char* word : words) {
        EXPECT_EQ(targets.add(QString::fromLatin1(word)), QString()) << word;
    }
    return targets;
}

std::vector<std::uint32_t> walk(const TargetList& targets, const TargetSelection& selection) {
    TargetWalk walker(targets, selection);
    std::vector<std::uint32_t> given;
    std::uint32_t address = 0;
    while (walker.next(&address)) {
        given.push_back(address);
    }
    EXPECT_EQ(given.size(), walker.total());
    return given;
}

struct ShareCase {
    const char* label;
    std::vector<const char*> targets;
    TargetOrder order;
    std::uint32_t shards;
};

class TargetShares : public ::testing::TestWithParam<ShareCase> {};

// N walks with the same seed give every target once between them, each walk knowing
// beforehand how many it gives.
TEST_P(TargetShares, CoverEveryTargetExactlyOnce) {
    const ShareCase& c = GetParam();
    const TargetList targets = listOf(c.targets);
    std::vector<std::uint32_t> all;
    for (std::uint32_t k = 1; k <= c.shards; ++k) {
        const std::vector<std::uint32_t> share =
            walk(targets, {.order = c.order, .seed = 1234, .shard = k, .shards = c.shards});
        all.insert(all.end(), share.begin(), share.end());
    }
    const std::vector<std::uint32_t> listed = targets.addresses();
    if (c.order == TargetOrder::Given && c.shards == 1) {
        EXPECT_EQ(all, listed);
    }
    std::sort(all.begin(), all.end());
    std::vector<std::uint32_t> expected = listed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetShares,
    ::testing::Values(
        ShareCase{"OneAddressRandom", {"192.0.2.1"}, TargetOrder::Random, 1},
        ShareCase{"TwoAddressesRandom", {"192.0.2.1", "192.0.2.9"}, TargetOrder::Random, 1},
        ShareCase{"BlockGiven", {"192.0.2.0/24"}, TargetOrder::Given, 1},
        ShareCase{"BlockInThreeGiven", {"192.0.2.0/24"}, TargetOrder::Given, 3},
        ShareCase{"BlockInSevenGiven", {"192.0.2.0/24"}, TargetOrder::Given, 7},
        ShareCase{"BlockRandom", {"192.0.2.0/24"}, TargetOrder::Random, 1},
        ShareCase{"BlockInThreeRandom", {"192.0.2.0/24"}, TargetOrder::Random, 3},
        ShareCase{"BlockInSevenRandom", {"192.0.2.0/24"}, TargetOrder::Random, 7},
        ShareCase{"RangesOutOfOrderInSevenRandom",
                  {"198.51.100.200-198.51.101.20", "192.0.2.5", "10.0.0.0/22"},
                  TargetOrder::Random,
                  7},
        ShareCase{"MoreSharesThanTargets", {"192.0.2.1-5"}, TargetOrder::Random, 7},
        ShareCase{"SixteenBitsInFourRandom", {"10.1.0.0/16"}, TargetOrder::Random, 4}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(TargetWalk, RandomOrderIsFixedByItsSeed) {
    const TargetList targets = listOf({"10.0.0.0/20"});
    const std::vector<std::uint32_t> first =
        walk(targets, {.order = TargetOrder::Random, .seed = 7});
    EXPECT_EQ(walk(targets, {.order = TargetOrder::Random, .seed = 7}), first);
    EXPECT_NE(walk(targets, {.order = TargetOrder::Random, .seed = 8}), first);
    EXPECT_NE(first, targets.addresses());
    // Consecutive requests go to different /24s: few neighbours in a row.
    std::size_t sameSubnet = 0;
    for (std::size_t i = 1; i < first.size(); ++i) {
        sameSubnet += (first[i] >> 8) == (first[i - 1] >> 8) ? 1 : 0;
    }
    EXPECT_LT(sameSubnet, first.size() / 8);
}

TEST(TargetWalk, SkippedAddressesAreNeverGivenAndNotCounted) {
    const TargetList targets = listOf({"192.0.2.0/28"});
    // 192.0.2.77 is no target: it changes nothing.
    const std::vector<std::uint32_t> skipped{0xC0000203u, 0xC000020Au, 0xC000024Du};
    for (const TargetOrder order : {TargetOrder::Given, TargetOrder::Random}) {
        std::vector<std::uint32_t> all;
        for (std::uint32_t k = 1; k <= 3; ++k) {
            const auto share = walk(
                targets, {.order = order, .seed = 3, .shard = k, .shards = 3, .skipped = skipped});
            all.insert(all.end(), share.begin(), share.end());
        }
        std::sort(all.begin(), all.end());
        std::vector<std::uint32_t> expected;
        for (std::uint32_t a = 0xC0000201u; a <= 0xC000020Eu; ++a) {
            if (a != 0xC0000203u && a != 0xC000020Au) {
                expected.push_back(a);
            }
        }
        EXPECT_EQ(all, expected);
    }
}

// A /8 in random order: each of its 16777214 addresses once (the walk itself holds no
// record of what it gave).
TEST(TargetWalk, EveryAddressOfASlashEightOnce) {
    const TargetList targets = listOf({"10.0.0.0/8"});
    TargetWalk walker(targets, {.order = TargetOrder::Random, .seed = 99});
    std::vector<bool> seen(std::size_t{1} << 24);
    std::uint32_t address = 0;
    std::uint64_t count = 0;
    std::uint64_t repeated = 0;
    while (walker.next(&address)) {
        ASSERT_EQ(address >> 24, 10u);
        repeated += seen[address & 0xFFFFFF] ? 1 : 0;
        seen[address & 0xFFFFFF] = true;
        ++count;
    }
    EXPECT_EQ(count, 16777214u);
    EXPECT_EQ(repeated, 0u);
    EXPECT_FALSE(seen[0]);
    EXPECT_FALSE(seen[0xFFFFFF]);
}

}  // namespace
