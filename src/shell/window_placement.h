#pragma once

// Placement arithmetic of the program's windows, in twips (outer sizes, whole primary
// screen), kept apart from the windows so that it can be tested on its own.

namespace placement {

struct Point {
    double left = 0;
    double top = 0;
};

// Centred horizontally, vertical centre at 42.5 % of the screen height; no rounding
// and no clamping. The main window and the About box use it.
Point upperCentre(double screenWidth, double screenHeight, double windowWidth,
                  double windowHeight);

}  // namespace placement
