#pragma once

// A window that is not shown yet has no frame, but the placement rules work with outer
// sizes. It will get the frame that the window manager gives the program's other windows.

#include <QSize>
#include <QWidget>

namespace info {

inline QSize frameExtent(const QWidget* shownWindow) {
    if (shownWindow == nullptr) {
        return {};
    }
    return shownWindow->frameGeometry().size() - shownWindow->size();
}

}  // namespace info
