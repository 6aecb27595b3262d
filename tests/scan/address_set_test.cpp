#include "scan/address_set.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using cli::AddressRange;
using cli::AddressSet;
using cli::RangeSequence;

// Ranges added to an AddressSet and to a plain bit per address side by side, over a
// window of a few /16s: what the set calls new and what it contains must be the model's.
struct SetCase {
    const char* label;
    std::uint32_t base;    // the window's first address
    std::uint32_t span;    // addresses in the window
    std::uint32_t ranges;  // ranges added
    std::uint32_t largest;
};

class AddressSetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(AddressSetTest, ReportsExactlyTheNewPartsAndContainsWhatWasAdded) {
    const SetCase& c = GetParam();
    std::mt19937 random(c.span ^ c.ranges);
    const auto below = [&random](std::uint32_t n) {
        return static_cast<std::uint32_t>(random() % n);
    };
    std::vector<bool> model(c.span, false);
    AddressSet set;
    for (std::uint32_t n = 0; n < c.ranges; ++n) {
        const std::uint32_t size = 1 + below(c.largest);
        const std::uint32_t offset = below(c.span - std::min(size, c.span) + 1);
        const AddressRange range{c.base + offset, c.base + offset + std::min(size, c.span) - 1};
        std::vector<AddressRange> expected;
        for (std::uint64_t a = range.first; a <= range.last; ++a) {
            const std::size_t at = static_cast<std::size_t>(a - c.base);
            if (model[at]) {
                continue;
            }
            model[at] = true;
            const auto address = static_cast<std::uint32_t>(a);
            if (!expected.empty() && expected.back().last + 1 == address) {
                expected.back().last = address;
            } else {
                expected.push_back({address, address});
            }
        }
        std::vector<AddressRange> reported;
        set.add(range, [&reported](AddressRange part) { reported.push_back(part); });
        ASSERT_EQ(reported, expected) << "range " << n;
    }
    for (std::uint32_t at = 0; at < c.span; ++at) {
        ASSERT_EQ(set.contains(c.base + at), model[at]) << "address " << c.base + at;
    }
    EXPECT_FALSE(set.contains(c.base - 1));
    // What is absent from the window and the address before it: the model's gaps.
    std::vector<AddressRange> gaps{{c.base - 1, c.base - 1}};
    for (std::uint32_t at = 0; at < c.span; ++at) {
        if (model[at]) {
            continue;
        }
        if (gaps.back().last + 1 == c.base + at) {
            gaps.back().last = c.base + at;
        } else {
            gaps.push_back({c.base + at, c.base + at});
        }
    }
    std::vector<AddressRange> absent;
    set.forEachAbsent({c.base - 1, c.base + c.span - 1},
                      [&absent](AddressRange part) { absent.push_back(part); });
    EXPECT_EQ(absent, gaps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressSetTest,
    ::testing::Values(
        // Few per /16: sorted arrays only.
        SetCase{"ScatteredSingles", 0x0A000000, 3u << 16, 3000, 1},
        // Past 4096 in a /16 the array turns into a bitmap, with what it held.
        SetCase{"SinglesPastTheArray", 0x0A000000, 1u << 16, 20000, 2},
        // Runs across /16 edges, a /16 filled to a mark, overlaps with every kind.
        SetCase{"RunsAcrossEdgesUntilFull", 0x0A00F000, 4u << 16, 400, 40000},
        SetCase{"MixedSizes", 0x0A000000, 2u << 16, 2000, 700},
        // The ends of the address space.
        SetCase{"Bottom", 0x00000001, 1u << 17, 300, 5000},
        SetCase{"Top", 0xFFFE0000, 1u << 17, 300, 5000}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(AddressSet, WholeSpaceInOneRangeIsOnePart) {
    AddressSet set;
    set.add({5, 9}, [](AddressRange) {});
    std::vector<AddressRange> reported;
    set.add({0, 0xFFFFFFFF}, [&reported](AddressRange part) { reported.push_back(part); });
    EXPECT_EQ(reported, (std::vector<AddressRange>{{0, 4}, {10, 0xFFFFFFFF}}));
    EXPECT_TRUE(set.contains(0xFFFFFFFF) && set.contains(0) && set.contains(0x80000000));
}

TEST(AddressSet, AbsentFromAnEmptySetIsTheWholeRangeInOnePart) {
    const AddressSet set;
    std::vector<AddressRange> absent;
    set.forEachAbsent({0x0A00FFF0, 0x0A03000F},
                      [&absent](AddressRange part) { absent.push_back(part); });
    EXPECT_EQ(absent, (std::vector<AddressRange>{{0x0A00FFF0, 0x0A03000F}}));
}

std::vector<AddressRange> read(const RangeSequence& sequence) {
    return {sequence.begin(), sequence.end()};
}

TEST(RangeSequence, ReadsBackEveryRangeInItsOrder) {
    // Distances of every size, both ways, to the ends of the space and back.
    std::vector<AddressRange> given = {{0xFFFFFFFF, 0xFFFFFFFF}, {0, 0},
                                       {0x80000000, 0x80FFFFFF}, {2, 2},
                                       {0xFFFFFF00, 0xFFFFFFFD}, {7, 0x7FFFFFFF}};
    std::mt19937 random(42);
    const auto below = [&random](std::uint32_t n) {
        return static_cast<std::uint32_t>(random() % n);
    };
    std::uint32_t at = 0x81000000;
    for (int n = 0; n < 5000; ++n) {
        const std::uint32_t size = below(4) == 0 ? 1 + below(300) : 1;
        at += 2 + below(1u << below(20));
        given.push_back({at, at + size - 1});
        at += size;
    }
    RangeSequence sequence;
    for (const AddressRange& range : given) {
        sequence.append(range);
    }
    EXPECT_EQ(sequence.size(), given.size());
    EXPECT_EQ(read(sequence), given);
}

TEST(RangeSequence, ARangeThatContinuesTheLastJoinsIt) {
    RangeSequence sequence;
    EXPECT_TRUE(sequence.empty());
    EXPECT_EQ(sequence.begin(), sequence.end());
    sequence.append({10, 10});
    sequence.append({11, 20});
    sequence.append({5, 5});
    sequence.append({6, 6});
    sequence.append({21, 21});
    EXPECT_EQ(read(sequence), (std::vector<AddressRange>{{10, 20}, {5, 6}, {21, 21}}));
}

}  // namespace
