// Any datagram through the NAME QUERY response decoder: it must stay inside the datagram,
// and what it reports must agree with itself.

#include <cstddef>
#include <cstdint>
#include <span>

#include "nbns/name_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nbns::NameQueryReply reply =
        nbns::DecodeNameQueryResponse(std::span<const std::uint8_t>(data, size));
    const bool consistent =
        !(reply.positive() && reply.negative()) &&
        (!reply.positive() ||
         (!reply.addresses.empty() && reply.addresses.size() * 6 == reply.record.rdLength)) &&
        (reply.positive() || reply.addresses.empty()) &&
        (reply.ok() || !nbns::FaultText(reply.fault).isEmpty());
    if (!consistent) {
        __builtin_trap();
    }
    return 0;
}
