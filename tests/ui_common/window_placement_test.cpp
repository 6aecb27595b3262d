#include "ui_common/window_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using placement::besideMainWindow;
using placement::PairPlacement;
using placement::Point;
using placement::Size;

struct Case {
    const char* name;
    Size screen;
    Point main;
    double mainWidth;
    Size reference;
    Point expectedMain;
    Point expectedReference;
};

void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

// Screen 19200 x 14400 twips (1280 x 960 pixels); main window 5550 wide, reference
// window 7560 x 7500.
constexpr Size kScreen{19200, 14400};
constexpr Size kReference{7560, 7500};
constexpr double kMainWidth = 5550;

const Case kCases[] = {
    {"FitsRightOfTheMainWindow",
     kScreen,
     {1000, 2000},
     kMainWidth,
     kReference,
     {1000, 2000},
     {6550, 2000}},
    {"TooLowMovesTheMainWindowUp",
     kScreen,
     {1000, 8000},
     kMainWidth,
     kReference,
     {1000, 6900},
     {6550, 6900}},
    {"BottomExactlyAtTheScreenEdgeFits",
     kScreen,
     {1000, 6900},
     kMainWidth,
     kReference,
     {1000, 6900},
     {6550, 6900}},
    {"HalfATwipTooLowMoves",
     kScreen,
     {1000, 6900.5},
     kMainWidth,
     kReference,
     {1000, 6900},
     {6550, 6900}},
    {"RightEdgeExactlyAtTheScreenEdgeFits",
     kScreen,
     {6090, 2000},
     kMainWidth,
     kReference,
     {6090, 2000},
     {11640, 2000}},
    {"TooFarRightPutsTheReferenceAtTheRightEdge",
     kScreen,
     {6091, 2000},
     kMainWidth,
     kReference,
     {6090, 2000},
     {11640, 2000}},
    {"BothAxesAtOnce",
     kScreen,
     {15000, 13000},
     kMainWidth,
     kReference,
     {6090, 6900},
     {11640, 6900}},
    {"PairWiderThanTheScreenGoesOffTheLeftEdge",
     {9600, 14400},
     {100, 100},
     kMainWidth,
     kReference,
     {-3510, 100},
     {2040, 100}},
    {"ReferenceTallerThanTheScreenGoesAboveTheTop",
     {19200, 6000},
     {0, 0},
     kMainWidth,
     kReference,
     {0, -1500},
     {5550, -1500}},
    {"MainWindowAboveTheScreenIsNotClamped",
     kScreen,
     {-300, -200},
     kMainWidth,
     kReference,
     {-300, -200},
     {5250, -200}},
};

class BesideMainWindow : public ::testing::TestWithParam<Case> {};

TEST_P(BesideMainWindow, Places) {
    const Case& c = GetParam();
    const PairPlacement result = besideMainWindow(c.screen, c.main, c.mainWidth, c.reference);
    EXPECT_DOUBLE_EQ(result.mainWindow.left, c.expectedMain.left);
    EXPECT_DOUBLE_EQ(result.mainWindow.top, c.expectedMain.top);
    EXPECT_DOUBLE_EQ(result.referenceWindow.left, c.expectedReference.left);
    EXPECT_DOUBLE_EQ(result.referenceWindow.top, c.expectedReference.top);
}

INSTANTIATE_TEST_SUITE_P(Placement, BesideMainWindow, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
