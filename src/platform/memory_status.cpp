#include "platform/memory_status.h"

#include <sys/sysinfo.h>

namespace platform {
namespace {

class SysinfoMemoryStatus final : public MemoryStatus {
public:
    void GlobalMemoryStatus(MEMORYSTATUS* buffer) override {
        struct sysinfo info {};
        if (buffer == nullptr || ::sysinfo(&info) != 0) {
            return;
        }
        const std::uint64_t unit = info.mem_unit;
        const std::uint64_t total = info.totalram * unit;
        const std::uint64_t available = (info.freeram + info.bufferram) * unit;
        buffer->dwTotalPhys = total;
        buffer->dwAvailPhys = available;
        buffer->dwMemoryLoad =
            total != 0 ? static_cast<std::uint32_t>((total - available) * 100 / total) : 0;
        buffer->dwTotalPageFile = (info.totalram + info.totalswap) * unit;
        buffer->dwAvailPageFile = (info.freeram + info.bufferram + info.freeswap) * unit;
    }
};

}  // namespace

template <>
MemoryStatus& defaultService<MemoryStatus>() {
    static SysinfoMemoryStatus status;
    return status;
}

}  // namespace platform
