#pragma once

#include <cstdint>

#include "platform/memory_status.h"

namespace test_support {

// A machine with `totalPhysical` bytes of memory. It is the program's memory status while
// it lives.
class FixedMemoryStatus final : public platform::MemoryStatus {
public:
    explicit FixedMemoryStatus(std::uint64_t totalPhysical) : totalPhysical_(totalPhysical) {}

    void GlobalMemoryStatus(platform::MEMORYSTATUS* buffer) override {
        lengthPassed = buffer->dwLength;
        buffer->dwTotalPhys = totalPhysical_;
        buffer->dwAvailPhys = totalPhysical_ / 2;
        buffer->dwMemoryLoad = 50;
    }

    std::uint32_t lengthPassed = 0;

private:
    std::uint64_t totalPhysical_;
    platform::Override<platform::MemoryStatus> installed_{*this};
};

}  // namespace test_support
