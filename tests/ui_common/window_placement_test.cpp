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

struct CentreCase {
    const char* name;
    double screenWidth, screenHeight, windowWidth, windowHeight;
    double left, top;
};

void PrintTo(const CentreCase& row, std::ostream* out) {
    *out << row.name;
}

// In twips. 1280 x 1024 pixels with a 372 x 396 outer window: (454, 237.2) in pixels.
const CentreCase kCentreCases[] = {
    {"OuterSizeOnA1280x1024Screen", 19200, 15360, 5580, 5940, 6810, 3558},
    {"TheAboutBoxOnA800x800Screen", 12000, 12000, 6210, 2955, 2895, 3622.5},
    {"FractionsAreKept", 12000, 9000, 5461, 5221, 3269.5, 1214.5},
    {"WiderThanTheScreenIsNotClamped", 9600, 7200, 12000, 9000, -1200, -1440},
    {"AnEmptyScreen", 0, 0, 300, 200, -150, -100},
};

class UpperCentre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(UpperCentre, Places) {
    const CentreCase& c = GetParam();
    const Point result =
        placement::upperCentre(c.screenWidth, c.screenHeight, c.windowWidth, c.windowHeight);
    EXPECT_DOUBLE_EQ(result.left, c.left);
    EXPECT_DOUBLE_EQ(result.top, c.top);
}

INSTANTIATE_TEST_SUITE_P(Placement, UpperCentre, ::testing::ValuesIn(kCentreCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(UpperCentreTest, KeepsSinglePrecision) {
    // 1/3 twip is not a single-precision number; the window system keeps twips as such.
    const Point result = placement::upperCentre(1.0 / 3 * 2, 0, 0, 0);
    EXPECT_EQ(result.left, static_cast<double>(static_cast<float>(1.0 / 3)));
    EXPECT_NE(result.left, 1.0 / 3);
}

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
