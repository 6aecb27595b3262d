#include "ui_common/window_placement.h"

namespace placement {

namespace {

// A position is stored as single precision, as the window system keeps twips. The round
// trip goes through memory: GCC 12's vectorizer at -O2 drops a plain float conversion
// between two doubles that it computes side by side.
double singlePrecision(double value) {
    volatile float stored = static_cast<float>(value);
    return stored;
}

}  // namespace

Point upperCentre(double screenWidth, double screenHeight, double windowWidth,
                  double windowHeight) {
    return {singlePrecision(screenWidth / 2 - windowWidth / 2),
            singlePrecision(screenHeight * 0.85 / 2 - windowHeight / 2)};
}

PairPlacement besideMainWindow(Size screen, Point mainTopLeft, double mainWidth, Size reference) {
    PairPlacement result{mainTopLeft, {}};
    if (reference.height + result.mainWindow.top > screen.height) {
        result.mainWindow.top = screen.height - reference.height;
    }
    result.referenceWindow.top = result.mainWindow.top;
    if (mainWidth + result.mainWindow.left + reference.width > screen.width) {
        result.mainWindow.left = screen.width - (reference.width + mainWidth);
        result.referenceWindow.left = screen.width - reference.width;
    } else {
        result.referenceWindow.left = result.mainWindow.left + mainWidth;
    }
    return result;
}

}  // namespace placement
