#pragma once

#include "platform/program_end.h"

namespace test_support {

// Counts the requests to end the program and returns from them, so the test goes on;
// `ended()` tells that at least one came. It is the program's end service while it lives.
class RecordingProgramEnd final : public platform::ProgramEnd {
public:
    void endNow() override { ++endCount; }
    bool ended() const override { return endCount > 0; }

    int endCount = 0;

private:
    platform::Override<platform::ProgramEnd> installed_{*this};
};

}  // namespace test_support
