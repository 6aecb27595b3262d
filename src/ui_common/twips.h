#pragma once

// Geometry is given in twips (1440 per inch); the widgets work in pixels of the screen's
// logical DPI. Conversions happen here and nowhere else.

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace twips {

inline double perPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
    return 1440.0 / dpi;
}

inline int toPixels(double value) {
    return static_cast<int>(std::lround(value / perPixel()));
}
inline double fromPixels(double pixels) {
    return pixels * perPixel();
}
// A position in pixels, not rounded to whole ones.
inline QPointF toPoint(double left, double top) {
    return {left / perPixel(), top / perPixel()};
}

// Places a control at a position and size given in twips within its container.
inline void place(QWidget* widget, double left, double top, double width, double height) {
    widget->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

}  // namespace twips
