#pragma once

// WinHelpA: the help viewer that shows the program's help file. The viewer is a window of
// our own, so its implementation lives with the windows (src/info/help_viewer_window.cpp).

#include <cstdint>

#include "platform/service.h"

class QObject;

namespace platform {

inline constexpr unsigned HELP_QUIT = 2;
inline constexpr unsigned HELP_CONTENTS = 3;

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // HELP_CONTENTS opens the viewer on the file's contents (a file that cannot be read
    // gets the viewer's own message); HELP_QUIT closes it. Nonzero when the command was
    // carried out.
    virtual int WinHelpA(QObject* window, const char* helpFile, unsigned command,
                         std::uintptr_t data) = 0;
};

}  // namespace platform
