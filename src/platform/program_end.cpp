#include "platform/program_end.h"

#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {

class ProcessEnd final : public ProgramEnd {
public:
    void endNow() override {
        std::fflush(nullptr);
        ::_exit(0);
    }
    bool ended() const override { return false; }
};

}  // namespace

template <>
ProgramEnd& defaultService<ProgramEnd>() {
    static ProcessEnd end;
    return end;
}

}  // namespace platform
