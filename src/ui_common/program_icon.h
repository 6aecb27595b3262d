#pragma once

// The program's icon: the title bar of every window and message box of the program shows
// it. A window without one gets the window manager's blank placeholder.

#include <QIcon>

inline QIcon programIcon() {
    return QIcon(QStringLiteral(":/icons/norvex.png"));
}
