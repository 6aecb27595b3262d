// Any datagram, read the way the window reads an answer: copied into a zero-filled
// receive buffer, as much of it as one receive takes.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "query/node_status_response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    basNetBios::ReceiveBuffer buffer{};
    const std::size_t length = std::min(size, buffer.size());
    std::copy_n(data, length, reinterpret_cast<std::uint8_t*>(buffer.data()));
    const basNetBios::NodeStatusTable table = basNetBios::ReadNodeStatusResponse(buffer);
    // Every row is read, N of them; the adapter address always has its 12 digits.
    if (table.rows.size() != static_cast<std::uint8_t>(buffer[56]) ||
        table.macAddress.size() != 12) {
        __builtin_trap();
    }
    return 0;
}
