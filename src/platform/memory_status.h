#pragma once

// GlobalMemoryStatus over this system's memory figures. The record keeps the Win32 order
// of the fields this system can fill, but its sizes are 64 bits: the 32-bit fields of the original
// record wrap on machines with 4 GiB or more, which shows a plainly wrong amount.

#include <cstdint>

#include "platform/service.h"

namespace platform {

struct MEMORYSTATUS {
    std::uint32_t dwLength = 0;
    std::uint32_t dwMemoryLoad = 0;  // per cent of physical memory in use
    std::uint64_t dwTotalPhys = 0;   // bytes
    std::uint64_t dwAvailPhys = 0;
    std::uint64_t dwTotalPageFile = 0;
    std::uint64_t dwAvailPageFile = 0;
};

class MemoryStatus {
public:
    virtual ~MemoryStatus() = default;
    // Fills the record whose dwLength the caller set to sizeof(MEMORYSTATUS).
    virtual void GlobalMemoryStatus(MEMORYSTATUS* buffer) = 0;
};

}  // namespace platform
