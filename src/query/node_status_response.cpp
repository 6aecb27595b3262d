#include "query/node_status_response.h"

#include <cstdint>
#include <optional>
#include <span>

#include "nbns/nbns.h"

namespace basNetBios {

namespace {

constexpr int kMaxNames = 255;
constexpr int kLastByteRead =
    nbns::kFirstEntryOffset + nbns::kEntrySize * kMaxNames + nbns::kMacSize - 1;
static_assert(kLastByteRead == 4652);
static_assert(kLastByteRead < kReceiveBufferSize);

}  // namespace

NodeStatusTable ReadNodeStatusResponse(const ReceiveBuffer& buffer) {
    const std::span<const std::uint8_t, kReceiveBufferSize> bytes(
        reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size());
    const std::size_t count = bytes[nbns::kNumNamesOffset];

    NodeStatusTable table;
    table.rows.reserve(count);
    // The last name of the computer in the table is the one shown as its name.
    std::optional<std::size_t> computer;
    std::size_t offset = nbns::kFirstEntryOffset;
    for (std::size_t i = 0; i < count; ++i, offset += nbns::kEntrySize) {
        const auto name =
            nbns::NameEntry::FromWire(bytes.subspan(offset).first<nbns::kEntrySize>());
        table.rows.push_back(RowOf(name));
        if (name.namesComputer()) {
            computer = i;
        }
    }
    if (computer) {
        table.computerName = nbns::TrimSpaces(table.rows[*computer].name);
    }
    table.macAddress = nbns::BytesToHex(bytes.subspan(offset, nbns::kMacSize), '\0');
    return table;
}

}  // namespace basNetBios
