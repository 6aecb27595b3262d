#pragma once

// The window program's own options (--help, --version) among Qt's (-platform, -style...),
// read before the toolkit starts, so that help, the version and a mistyped option are
// answered without a display.

#include <QString>
#include <QStringList>

namespace app {

struct WindowOptions {
    enum class Action { Window, Help, Version, Usage };
    Action action = Action::Window;
    QString text;  // Help: the whole help; Usage: what is wrong (lower case, no final stop)
};

// arguments as main() receives them, the program first.
WindowOptions readWindowOptions(const QStringList& arguments);

}  // namespace app
