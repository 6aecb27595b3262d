#pragma once

// Datagrams captured from real hosts on a lab bridge, kept as hexadecimal text in
// tests/support/captures (lines starting with # say where each one comes from).

#include <filesystem>
#include <string_view>

#include "support/nbns_datagram.h"

namespace nbns_test {

// The bytes of one capture file; throws std::runtime_error if it cannot be read or holds
// anything but pairs of hexadecimal digits outside its comments.
Bytes readCapture(const std::filesystem::path& file);

// A capture by its name: "response-nmbd-to-ours", nmbd's answer to our request, or
// "request-ours-50", our request as it went on the wire.
Bytes capture(std::string_view name);

}  // namespace nbns_test
