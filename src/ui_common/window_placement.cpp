#include "ui_common/window_placement.h"

namespace placement {

Point upperCentre(double screenWidth, double screenHeight, double windowWidth,
                  double windowHeight) {
    // Stored as single precision, as the window system keeps twips.
    return {static_cast<float>(screenWidth / 2 - windowWidth / 2),
            static_cast<float>(screenHeight * 0.85 / 2 - windowHeight / 2)};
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
