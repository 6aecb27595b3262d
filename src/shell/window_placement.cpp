#include "shell/window_placement.h"

namespace placement {

Point upperCentre(double screenWidth, double screenHeight, double windowWidth,
                  double windowHeight) {
    // Stored as single precision, as the window system keeps twips.
    return {static_cast<float>(screenWidth / 2 - windowWidth / 2),
            static_cast<float>(screenHeight * 0.85 / 2 - windowHeight / 2)};
}

}  // namespace placement
