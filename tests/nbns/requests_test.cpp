#include "nbns/requests.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "nbns/node_status_decoder.h"
#include "support/captures/captures.h"
#include "support/nbns_datagram.h"

namespace {

using nbns_test::Bytes;

Bytes bytesOf(const nbns::RequestBytes& request) {
    return Bytes(request.begin(), request.end());
}

// Every request of the tool, byte for byte: the node status request as it went on the wire
// to Samba's nmbd, and the name queries as nmblookup (Samba 4.17) sends them (read on a
// loopback listener: nmblookup -U 127.0.0.1 HOST01, nmblookup -B 127.0.0.1 '*').
struct RequestCase {
    const char* label;
    nbns::RequestBytes request;
    Bytes wire;
};

class RequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestTest, IsTheBytesOnTheWire) {
    EXPECT_EQ(bytesOf(GetParam().request), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestTest,
    ::testing::Values(
        RequestCase{"NodeStatusCaptured", nbns::NodeStatusRequest(12345),
                    nbns_test::capture("request-ours-50")},
        RequestCase{"NodeStatusOtherId", nbns::NodeStatusRequest(0xBEEF),
                    nbns_test::patched(nbns_test::capture("request-ours-50"), 0, {0xBE, 0xEF})},
        RequestCase{
            "NameQueryUnicast",
            nbns::NameQueryRequest(0x3CCB, nbns_test::padded(nbns_test::ascii("HOST01")), 0x00),
            nbns_test::concat({{0x3C, 0xCB, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x20},
                               nbns_test::ascii("EIEPFDFEDADBCACACACACACACACACAAA"),
                               {0x00, 0x00, 0x20, 0x00, 0x01}})},
        // Bytes at and above 0x80 and the suffix land in the right halves of the letters.
        RequestCase{"NameQueryEveryHalfByte",
                    nbns::NameQueryRequest(0xFFFF, nbns_test::padded({0x8E, 0x99, 'P', 'C'}), 0x20),
                    nbns_test::concat({{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x20},
                                       nbns_test::ascii("IOJJFAEDCACACACACACACACACACACACA"),
                                       {0x00, 0x00, 0x20, 0x00, 0x01}})},
        RequestCase{"NameQueryWildcardBroadcast", nbns::WildcardNameQueryRequest(0x738D),
                    nbns_test::concat({{0x73, 0x8D, 0x01, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x20},
                                       nbns_test::ascii("CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
                                       {0x00, 0x00, 0x20, 0x00, 0x01}})}),
    [](const auto& row) { return std::string(row.param.label); });

// The other way: what the reader makes of each request's header and question name.
TEST(Requests, ReadBackThroughTheReader) {
    const struct {
        const char* label;
        nbns::RequestBytes request;
        std::uint16_t flags;
        nbns::NetBiosName name;
    } table[] = {
        {"node_status", nbns::NodeStatusRequest(7), 0x0010, nbns::kWildcardName},
        {"name_query",
         nbns::NameQueryRequest(7, nbns_test::padded({0x8E, 0x99, 'P', 'C'}), 0x20),
         0x0000,
         {0x8E, 0x99, 'P', 'C', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x20}},
        {"wildcard_query", nbns::WildcardNameQueryRequest(7), 0x0110, nbns::kWildcardName},
    };
    for (const auto& row : table) {
        nbns::Reader in(row.request);
        const nbns::Header h = nbns::ReadHeader(in);
        EXPECT_EQ(h.transactionId, 7) << row.label;
        EXPECT_EQ(h.flagsWord(), row.flags) << row.label;
        EXPECT_FALSE(h.response) << row.label;
        EXPECT_EQ(h.qdCount, 1) << row.label;
        ASSERT_EQ(in.u8(), nbns::kEncodedNameLength) << row.label;
        EXPECT_EQ(nbns::DecodeName(in.take(nbns::kEncodedNameLength)), row.name) << row.label;
        EXPECT_EQ(in.u8(), 0) << row.label;
        in.skip(4);
        EXPECT_EQ(in.left(), 0u) << row.label;
    }
}

TEST(NameEncoding, EveryByteRoundTripsAndForeignLettersFail) {
    nbns::NetBiosName name{};
    for (int start = 0; start < 256; start += 16) {
        for (std::size_t i = 0; i < name.size(); ++i) {
            name[i] = static_cast<std::uint8_t>(start + static_cast<int>(i));
        }
        EXPECT_EQ(nbns::DecodeName(nbns::EncodeName(name)), name) << "from byte " << start;
    }
    auto letters = nbns::EncodeName(name);
    letters[5] = 'Q';
    EXPECT_FALSE(nbns::DecodeName(letters));
    letters[5] = 'A' - 1;
    EXPECT_FALSE(nbns::DecodeName(letters));
    EXPECT_FALSE(nbns::DecodeName(std::span(letters).first(31)));
}

// The reader never reads past its bytes: what does not fit reads as zeros and takes
// nothing, and a take gives only what is left.
TEST(Reader, StaysInsideItsBytes) {
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56};
    nbns::Reader in(bytes);
    EXPECT_EQ(in.u16(), 0x1234);
    EXPECT_FALSE(in.has(2));
    EXPECT_FALSE(in.skip(2));
    EXPECT_EQ(in.take(4).size(), 1u);
    EXPECT_EQ(in.u32(), 0u);
    EXPECT_EQ(in.left(), 0u);
}

// A node status request is no answer: the decoder says so from the header it shares with
// the request.
TEST(Requests, ANodeStatusRequestIsNoResponse) {
    const auto request = nbns::NodeStatusRequest(12345);
    EXPECT_EQ(nbns::DecodeNodeStatus(request).fault, nbns::Fault::NotResponse);
}

}  // namespace
