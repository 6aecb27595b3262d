// Decoding throughput of ReadNodeStatusResponse, in datagrams per second, for nmbd's real
// answer (5 names) and for the largest answer the reading takes (255 names).

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "query/node_status_response.h"
#include "support/captures/captures.h"

namespace {

using basNetBios::ReceiveBuffer;

ReceiveBuffer nmbdAnswer() {
    ReceiveBuffer buffer{};
    const nbns_test::Bytes answer = nbns_test::capture("response-nmbd-to-ours");
    std::copy(answer.begin(), answer.end(), reinterpret_cast<std::uint8_t*>(buffer.data()));
    return buffer;
}

// 255 entries: ASCII, code page 932 double-byte and half-width katakana names, mixed flags.
ReceiveBuffer fullAnswer() {
    ReceiveBuffer buffer = nmbdAnswer();
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    bytes[56] = 255;
    static constexpr const char* kNames[] = {"WORKSTATION-042", "\x93\xFA\x96\x7B\x8C\xEA",
                                             "\xCE\xBD\xC4\xC3\xBD\xC4"};
    for (int i = 0; i < 255; ++i) {
        std::uint8_t* entry = bytes + 57 + 18 * i;
        std::fill_n(entry, 15, ' ');
        const char* name = kNames[i % 3];
        std::copy(name, name + std::char_traits<char>::length(name), entry);
        entry[15] = static_cast<std::uint8_t>(i % 0x21);
        entry[16] = static_cast<std::uint8_t>(i % 2 == 0 ? 0x04 : 0x84);
    }
    return buffer;
}

void measure(const char* label, const ReceiveBuffer& buffer) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kMinimum = std::chrono::seconds(1);
    std::size_t rows = 0;
    long datagrams = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::duration::zero();
    while (elapsed < kMinimum) {
        for (int i = 0; i < 100; ++i) {
            rows += basNetBios::ReadNodeStatusResponse(buffer).rows.size();
        }
        datagrams += 100;
        elapsed = Clock::now() - start;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("%-22s %12.0f datagrams/s %10.2f us/datagram %12.0f names/s\n", label,
                static_cast<double>(datagrams) / seconds,
                seconds * 1e6 / static_cast<double>(datagrams),
                static_cast<double>(rows) / seconds);
}

}  // namespace

int main() {
    measure("nmbd answer (5 names)", nmbdAnswer());
    measure("255 names", fullAnswer());
    return 0;
}
