#pragma once

// Showing a window whose size the user cannot change, framed and movable by every window
// manager, also where the toolkit scales the windows for a high-DPI screen.
//
// Scaled, Qt asks the window manager for a resize increment of one device-independent pixel
// (2 device pixels at a scale of 1.5 or 2) from a base size of -1 × -1, even for a window
// whose minimum and maximum sizes are the same. A fixed-size window whose size times that
// increment reaches the screen's size in both directions is taken for a full-screen game by
// some window managers (jwm): it comes up unframed, full-screen and immovable. And from a
// base size of -2 only every second size is allowed, which an odd fixed size is not.

class QWidget;

namespace fixed_size {

// Shows the top-level window as show() does. The window manager learns of it with no resize
// increment; whatever Qt later tells it about the window's size keeps the base size at the
// fixed size, which any increment then leaves unchanged.
void show(QWidget* window);

}  // namespace fixed_size
