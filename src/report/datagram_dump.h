#pragma once

// A received datagram in hexadecimal for bug reports, laid out as `hexdump -C` prints
// it (every line, none folded into "*"), so that it can be compared and replayed with the
// usual tools.

#include <QString>
#include <cstdint>
#include <span>

namespace cli {

// Lines of an 8-digit offset, 16 bytes in two groups of 8, and the printable ASCII
// characters between bars; the last line holds the length. "" for no bytes.
QString HexDump(std::span<const std::uint8_t> bytes);

// A comment line naming the sender and the length, then HexDump:
// "# 192.0.2.10:137, 193 bytes".
QString DatagramDump(std::uint32_t source, std::uint16_t port, std::span<const std::uint8_t> bytes);

}  // namespace cli
