#pragma once

// Where the frame of a top-level window lies, in the device-independent pixels the widgets
// use. The placement rules work with outer sizes. Qt's frameGeometry() converts each side of
// the frame to device-independent pixels on its own and rounds it: scaled by 2, a frame of
// 5 device pixels left and right comes out 6 wide, and a pair of windows placed by it lands
// 2 pixels off. Here the frame is measured whole and not rounded.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QWidget;

namespace window_frame {

// The window's outer geometry: the frame that the window manager gives it, or the window
// itself while it has none.
QRectF outerGeometry(const QWidget* window);

// What the frame adds to the size of a window that is shown; nothing for none (nullptr). A
// window not shown yet has no frame, but it will get the one that the window manager gives
// the program's other windows.
QSizeF extent(const QWidget* shownWindow);

// Moves the window so that its outer top left corner lies at the point, to the nearest
// pixel. For a framed window Qt would move the window itself by its rounded frame.
void moveOuter(QWidget* window, QPointF outerTopLeft);

}  // namespace window_frame
