#pragma once

#include "platform/service.h"

namespace platform {

// Ends the program at once: no window handler runs after it. The default ends the
// process; tests install one that records the call and returns, so callers must do
// nothing after it.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void endNow() = 0;
    virtual bool ended() const = 0;
};

inline void endProgramNow() {
    current<ProgramEnd>().endNow();
}

}  // namespace platform
