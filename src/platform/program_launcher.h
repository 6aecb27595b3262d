#pragma once

// Starting another program by its path, with no arguments and never through a shell, so a
// path that holds shell syntax names a file and nothing else.

#include <QString>

#include "platform/service.h"

namespace platform {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // True when the program started; it then runs on its own.
    virtual bool start(const QString& path) = 0;
};

}  // namespace platform
