#include "platform/winsock.h"

#include <bit>

namespace platform {

std::uint16_t htons(std::uint16_t hostshort) {
    if constexpr (std::endian::native == std::endian::big) {
        return hostshort;
    }
    return static_cast<std::uint16_t>((hostshort << 8) | (hostshort >> 8));
}

}  // namespace platform
