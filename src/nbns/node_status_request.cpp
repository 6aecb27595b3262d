#include "nbns/node_status_request.h"

#include "nbns/nbns.h"

namespace basNetBios {

namespace {

constexpr void putWord(NodeStatusRequestBytes& bytes, int offset, std::uint16_t value) {
    bytes[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value >> 8);
    bytes[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

constexpr NodeStatusRequestBytes buildRequest() {
    // Header: NAME_TRN_ID, flags, QDCOUNT 1; ANCOUNT, NSCOUNT and ARCOUNT stay 0.
    NodeStatusRequestBytes bytes{};
    putWord(bytes, 0, kRequestTransactionId);
    putWord(bytes, 2, nbns::kFlagBroadcast);
    putWord(bytes, 4, 1);

    // QUESTION_NAME: one label holding the encoded wildcard, then the empty root label
    // (offset 45, already 0). No scope identifier.
    constexpr int kLabelLength = sizeof(nbns::kEncodedWildcard) - 1;
    static_assert(kLabelLength == 32);
    constexpr int kLabelOffset = nbns::kHeaderSize;
    bytes[kLabelOffset] = kLabelLength;
    for (int i = 0; i < kLabelLength; ++i) {
        bytes[static_cast<std::size_t>(kLabelOffset + 1 + i)] =
            static_cast<std::uint8_t>(nbns::kEncodedWildcard[i]);
    }

    constexpr int kQuestionTypeOffset = kLabelOffset + 1 + kLabelLength + 1;
    putWord(bytes, kQuestionTypeOffset, nbns::kTypeNbstat);
    putWord(bytes, kQuestionTypeOffset + 2, nbns::kClassIn);
    static_assert(kQuestionTypeOffset + 4 == kRequestSize);
    return bytes;
}

constexpr NodeStatusRequestBytes kRequest = buildRequest();

}  // namespace

const NodeStatusRequestBytes& NodeStatusRequest() {
    return kRequest;
}

}  // namespace basNetBios
