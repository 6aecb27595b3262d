#pragma once

// Reading a NetBIOS name service datagram field by field, shared by the strict decoders of
// node status and name query responses.

#include <cstddef>
#include <cstdint>
#include <span>

#include "nbns/node_status_decoder.h"

namespace nbns {

// Big-endian fields read one after another. Only skip() checks the length; before any
// other read the caller checks left(), as the decoders name a fault for what is missing.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t left() const { return bytes_.size() - pos_; }
    // Fails and leaves the position where it was when fewer than count bytes are left.
    bool skip(std::size_t count) {
        if (count > left()) {
            return false;
        }
        pos_ += count;
        return true;
    }
    std::span<const std::uint8_t> take(std::size_t count) {
        const auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }
    std::uint8_t u8() { return bytes_[pos_++]; }
    std::uint16_t u16() {
        const auto value = static_cast<std::uint16_t>((bytes_[pos_] << 8) | bytes_[pos_ + 1]);
        pos_ += 2;
        return value;
    }
    std::uint32_t u32() {
        const std::uint32_t high = u16();
        return (high << 16) | u16();
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// The 12-byte header, every field by its name; the caller has checked that it is there.
basNetBios::NodeStatusHeader ReadHeader(Reader& in);

}  // namespace nbns
