#include "ui_common/column_widths.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<int> specified;
    std::vector<int> needed;
    int room;
    std::vector<int> expected;
};

void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

// Figures of the name list: 301 pixels of room; the window's default font measures the
// columns at 93, 32, 55 and 83 pixels, the Japanese font at 120, 50, 70 and 110. Where the
// padding gives way, each column's share of the excess is rounded up in column order until
// the excess is gone (350 - 301 = 49 of padding 90, 31, 39, 69: cuts 20, 7, 9, 13).
const Case kCases[] = {
    {"ContentWithinTheMeasureKeepsIt", {93, 32, 55, 83}, {39, 19, 36, 45}, 301, {93, 32, 55, 83}},
    {"WiderContentWidensItsColumnOnly",
     {93, 32, 55, 83},
     {104, 39, 46, 93},
     301,
     {104, 39, 55, 93}},
    {"ExactlyTheRoomFits", {100, 100}, {0, 0}, 200, {100, 100}},
    {"PaddingGivesWayInProportion", {120, 50, 70, 110}, {30, 19, 31, 41}, 301, {100, 43, 61, 97}},
    {"PaddingGivesWayAroundTheContent",
     {120, 50, 70, 110},
     {81, 26, 36, 76},
     301,
     {105, 41, 57, 98}},
    {"NoPaddingLeftKeepsTheContent", {100, 100}, {150, 120}, 200, {150, 120}},
    {"JustEnoughPaddingIsAllTaken", {100, 100}, {50, 50}, 100, {50, 50}},
    {"NegativeNeedCountsAsNothing", {40, 40}, {-5, 10}, 60, {28, 32}},
};

class FitWidths : public ::testing::TestWithParam<Case> {};

TEST_P(FitWidths, Fits) {
    const Case& c = GetParam();
    const std::vector<int> widths = columns::fitWidths(c.specified, c.needed, c.room);
    EXPECT_EQ(widths, c.expected);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        EXPECT_GE(widths[i], c.needed[i]) << "column " << i << " cuts its content";
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, FitWidths, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
