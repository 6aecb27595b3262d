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
Point upperCentre(double screenWidth, double screenHeight, double windowWidth, double windowHeight);

struct Size {
    double width = 0;
    double height = 0;
};

struct PairPlacement {
    Point mainWindow;
    Point referenceWindow;
};

// The reference window opens directly right of the main window with the same top. Where
// the pair would pass the screen's bottom or right edge (strictly: a sum equal to the
// screen size fits), the main window moves just far enough up or left; nothing is clamped,
// so the main window's left goes negative when the pair is wider than the screen.
PairPlacement besideMainWindow(Size screen, Point mainTopLeft, double mainWidth, Size reference);

}  // namespace placement
