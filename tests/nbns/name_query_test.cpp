#include "nbns/name_query.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <string>

#include "support/nbns_datagram.h"
#include "support/qstring_printer.h"

namespace nbns {

inline void PrintTo(Fault fault, std::ostream* out) {
    *out << FaultText(fault).toStdString();
}

}  // namespace nbns

namespace {

using nbns::DecodeNameQueryResponse;
using nbns::NameQueryAddress;
using nbns::NameQueryReply;
using NameQueryFault = nbns::Fault;
using nbns_test::ascii;
using nbns_test::Bytes;
using nbns_test::concat;
using nbns_test::cut;
using nbns_test::padded;
using nbns_test::patched;

// nmbd (Samba 4.17) on a lab host answering "HOST01<00>" asked without RD: R, AA, RD, RA;
// one record, TTL 259200, one entry: B-node unique at 198.18.100.11.
const Bytes kNmbdPositive = concat({
    {0x00, 0x01, 0x85, 0x80},                          // NAME_TRN_ID 1; R AA RD RA
    {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // ANCOUNT 1
    {0x20},
    ascii("EIEPFDFEDADBCACACACACACACACACAAA"),
    {0x00},                                // RR_NAME HOST01<00>
    {0x00, 0x20, 0x00, 0x01},              // NB, IN
    {0x00, 0x03, 0xF4, 0x80},              // TTL
    {0x00, 0x06},                          // RDLENGTH
    {0x00, 0x00, 0xC6, 0x12, 0x64, 0x0B},  // NB_FLAGS, NB_ADDRESS
});
// The same host for its workgroup "LABGROUP<00>": a group entry.
const Bytes kNmbdGroup = concat({
    {0x00, 0x06, 0x85, 0x80},
    {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
    {0x20},
    ascii("EMEBECEHFCEPFFFACACACACACACACAAA"),
    {0x00},
    {0x00, 0x20, 0x00, 0x01, 0x00, 0x03, 0xF4, 0x80, 0x00, 0x06},
    {0x80, 0x00, 0xC6, 0x12, 0x64, 0x0B},  // G
});
// ... and for a name it does not have: RCODE 3, a NULL record without data.
const Bytes kNmbdNegative = concat({
    {0x00, 0x03, 0x85, 0x83},  // RCODE NAM_ERR
    {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
    {0x20},
    ascii("EOEPFDFFEDEICACACACACACACACACAAA"),
    {0x00},  // NOSUCH<00>
    {0x00, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
});
// A multihomed Windows host: three H-node entries, one per adapter, and a scope "LAB".
const Bytes kMultihomed = concat({
    {0xAB, 0xCD, 0x85, 0x00},
    {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
    {0x20},
    ascii("FHEJEOFAEDCACACACACACACACACACAAA"),
    {0x03},
    ascii("LAB"),
    {0x00},  // WINPC
    {0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x00, 0x3C, 0x00, 0x12},
    {0x60, 0x00, 0xC0, 0x00, 0x02, 0x0A},  // H, 192.0.2.10
    {0x60, 0x00, 0xC6, 0x33, 0x64, 0x0A},  // H, 198.51.100.10
    {0x60, 0x00, 0xCB, 0x00, 0x71, 0x0A},  // H, 203.0.113.10
});

constexpr std::uint32_t ip(int a, int b, int c, int d) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
           (static_cast<std::uint32_t>(c) << 8) | static_cast<std::uint32_t>(d);
}

TEST(NameQueryResponse, ReadsNmbdPositiveAnswer) {
    const NameQueryReply r = DecodeNameQueryResponse(kNmbdPositive);
    ASSERT_TRUE(r.positive()) << nbns::FaultKey(r.fault).toStdString();
    EXPECT_FALSE(r.negative());
    EXPECT_EQ(r.header->transactionId, 1);
    EXPECT_TRUE(r.header->authoritative && r.header->recursionDesired &&
                r.header->recursionAvailable);
    EXPECT_EQ(r.nameBytes, padded(ascii("HOST01")));
    EXPECT_EQ(r.suffix, 0x00);
    EXPECT_EQ(r.record.ttl, 259200u);
    EXPECT_EQ(r.record.rdLength, 6);
    EXPECT_EQ(r.addresses, (std::vector<NameQueryAddress>{{0x0000, ip(198, 18, 100, 11)}}));
}

// A lab nmbd answering the wildcard broadcast (sent from inside the lab): the wildcard
// name back, and the host's own address. Each nmbd answers such a broadcast twice.
const Bytes kNmbdWildcard = concat({
    {0x4E, 0x52, 0x85, 0x80},
    {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
    {0x20},
    ascii("CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
    {0x00},
    {0x00, 0x20, 0x00, 0x01, 0x00, 0x03, 0xF4, 0x80, 0x00, 0x06},
    {0x00, 0x00, 0xC6, 0x12, 0x64, 0x0C},  // 198.18.100.12
});

TEST(NameQueryResponse, ReadsNmbdAnswerToWildcard) {
    const NameQueryReply r = DecodeNameQueryResponse(kNmbdWildcard);
    ASSERT_TRUE(r.positive());
    std::array<std::uint8_t, 15> wildcard{};
    wildcard[0] = '*';
    EXPECT_EQ(r.nameBytes, wildcard);
    EXPECT_EQ(r.suffix, 0x00);
    EXPECT_EQ(r.addresses, (std::vector<NameQueryAddress>{{0x0000, ip(198, 18, 100, 12)}}));
}

TEST(NameQueryResponse, ReadsGroupEntry) {
    const NameQueryReply r = DecodeNameQueryResponse(kNmbdGroup);
    ASSERT_TRUE(r.positive());
    EXPECT_EQ(r.nameBytes, padded(ascii("LABGROUP")));
    EXPECT_EQ(r.addresses, (std::vector<NameQueryAddress>{{0x8000, ip(198, 18, 100, 11)}}));
}

TEST(NameQueryResponse, ReadsEveryAddressOfMultihomedHost) {
    const NameQueryReply r = DecodeNameQueryResponse(kMultihomed);
    ASSERT_TRUE(r.positive()) << nbns::FaultKey(r.fault).toStdString();
    EXPECT_EQ(r.nameBytes, padded(ascii("WINPC")));
    EXPECT_EQ(r.record.ttl, 60u);
    EXPECT_EQ(r.addresses, (std::vector<NameQueryAddress>{{0x6000, ip(192, 0, 2, 10)},
                                                          {0x6000, ip(198, 51, 100, 10)},
                                                          {0x6000, ip(203, 0, 113, 10)}}));
}

TEST(NameQueryResponse, ReadsNmbdNegativeAnswer) {
    const NameQueryReply r = DecodeNameQueryResponse(kNmbdNegative);
    ASSERT_TRUE(r.negative()) << nbns::FaultKey(r.fault).toStdString();
    EXPECT_FALSE(r.positive());
    EXPECT_EQ(r.header->rcode, 3);
    EXPECT_EQ(nbns::NameQueryRcodeText(r.header->rcode), QStringLiteral("name not found"));
    EXPECT_EQ(r.record.type, nbns::kTypeNull);
    EXPECT_EQ(r.nameBytes, padded(ascii("NOSUCH")));
    EXPECT_TRUE(r.addresses.empty());
}

TEST(NameQueryResponse, NegativeAnswerWithoutRecord) {
    const Bytes headerOnly = {0x00, 0x09, 0x85, 0x85, 0, 0, 0, 0, 0, 0, 0, 0};  // RFS_ERR
    const NameQueryReply r = DecodeNameQueryResponse(headerOnly);
    ASSERT_TRUE(r.negative());
    EXPECT_EQ(nbns::NameQueryRcodeText(r.header->rcode), QStringLiteral("refused"));
    EXPECT_FALSE(r.nameBytes);
}

TEST(NameQueryResponse, RcodeTexts) {
    const std::pair<std::uint8_t, const char*> table[] = {
        {1, "format error"},   {2, "server failure"},
        {3, "name not found"}, {4, "unsupported request"},
        {5, "refused"},        {6, "rcode 6"},
        {15, "rcode 15"}};
    for (const auto& [rcode, text] : table) {
        EXPECT_EQ(nbns::NameQueryRcodeText(rcode), QString::fromLatin1(text)) << int(rcode);
    }
}

// Offsets in the positive answer: RR_NAME at 12 (label length), its root label at 45,
// RR_TYPE at 46, RR_CLASS at 48, RDLENGTH at 54, RDATA at 56.
// The answer name with scope labels of the lengths given.
Bytes withScope(std::initializer_list<std::size_t> labels) {
    Bytes out(kNmbdPositive.begin(), kNmbdPositive.begin() + 45);
    for (const std::size_t length : labels) {
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), length, 'S');
    }
    out.insert(out.end(), kNmbdPositive.begin() + 45, kNmbdPositive.end());
    return out;
}

struct MalformedCase {
    const char* label;
    Bytes bytes;
    NameQueryFault fault;
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.label;
}

class NameQueryMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(NameQueryMalformed, NamesFirstFault) {
    const NameQueryReply r = DecodeNameQueryResponse(GetParam().bytes);
    EXPECT_EQ(r.fault, GetParam().fault);
    EXPECT_FALSE(r.positive());
    EXPECT_FALSE(r.negative());
    EXPECT_TRUE(r.addresses.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Variants, NameQueryMalformed,
    testing::Values(
        MalformedCase{"empty", {}, NameQueryFault::ShortHeader},
        MalformedCase{"eleven_bytes", cut(kNmbdPositive, 11), NameQueryFault::ShortHeader},
        MalformedCase{"request", patched(kNmbdPositive, 2, {0x05, 0x80}),
                      NameQueryFault::NotResponse},
        MalformedCase{"registration_opcode", patched(kNmbdPositive, 2, {0xAD, 0x80}),
                      NameQueryFault::WrongOpcode},
        MalformedCase{"wait_for_acknowledgement", patched(kNmbdPositive, 2, {0xBC, 0x00}),
                      NameQueryFault::WrongOpcode},
        MalformedCase{"positive_without_answer", patched(kNmbdPositive, 6, {0x00, 0x00}),
                      NameQueryFault::NoAnswer},
        MalformedCase{"header_only", cut(kNmbdPositive, 12), NameQueryFault::TruncatedName},
        MalformedCase{"name_cut_in_letters", cut(kNmbdPositive, 30), NameQueryFault::TruncatedName},
        MalformedCase{"name_without_root_label", cut(kNmbdPositive, 45),
                      NameQueryFault::TruncatedName},
        MalformedCase{"short_first_label", patched(kNmbdPositive, 12, {0x1F}),
                      NameQueryFault::BadName},
        MalformedCase{"letter_past_P", patched(kNmbdPositive, 20, {'Q'}), NameQueryFault::BadName},
        MalformedCase{"lower_case_letter", patched(kNmbdPositive, 13, {'e'}),
                      NameQueryFault::BadName},
        MalformedCase{"label_pointer",
                      concat({cut(kNmbdPositive, 12), {0xC0, 0x0C}, {0, 0x20, 0, 1}}),
                      NameQueryFault::BadName},
        MalformedCase{"scope_label_pointer", patched(withScope({3}), 45, {0xC0}),
                      NameQueryFault::BadName},
        MalformedCase{"scope_cut_short", cut(withScope({10}), 50), NameQueryFault::TruncatedName},
        MalformedCase{"name_over_255_bytes", withScope({63, 63, 63, 30}), NameQueryFault::BadName},
        MalformedCase{"type_and_class_missing", cut(kNmbdPositive, 46),
                      NameQueryFault::ShortRecord},
        MalformedCase{"rdlength_missing", cut(kNmbdPositive, 55), NameQueryFault::ShortRecord},
        MalformedCase{"node_status_type", patched(kNmbdPositive, 46, {0x00, 0x21}),
                      NameQueryFault::NotNb},
        MalformedCase{"null_type_in_positive", patched(kNmbdPositive, 46, {0x00, 0x0A}),
                      NameQueryFault::NotNb},
        MalformedCase{"chaos_class", patched(kNmbdPositive, 48, {0x00, 0x03}),
                      NameQueryFault::WrongClass},
        MalformedCase{"entry_cut_short", cut(kNmbdPositive, 61), NameQueryFault::RdataBeyondData},
        MalformedCase{"rdlength_of_two_entries", patched(kNmbdPositive, 54, {0x00, 0x0C}),
                      NameQueryFault::RdataBeyondData},
        MalformedCase{"negative_rdata_past_end", patched(kNmbdNegative, 54, {0x00, 0x01}),
                      NameQueryFault::RdataBeyondData},
        MalformedCase{"negative_wrong_type", patched(kNmbdNegative, 46, {0x00, 0x21}),
                      NameQueryFault::NotNb},
        MalformedCase{"rdlength_zero", patched(kNmbdPositive, 54, {0x00, 0x00}),
                      NameQueryFault::BadRdLength},
        MalformedCase{"rdlength_not_whole_entries", patched(kNmbdPositive, 54, {0x00, 0x05}),
                      NameQueryFault::BadRdLength}),
    [](const auto& row) { return std::string(row.param.label); });

// Bytes after RDATA do not change what the record says.
TEST(NameQueryResponse, TrailingBytesAfterRecord) {
    const NameQueryReply r = DecodeNameQueryResponse(concat({kNmbdPositive, {0xDE, 0xAD}}));
    ASSERT_TRUE(r.positive());
    EXPECT_EQ(r.addresses.size(), 1u);
}

TEST(NameQueryResponse, AddressFlagsAsNamedBits) {
    const NameQueryReply r = DecodeNameQueryResponse(kNmbdGroup);
    ASSERT_TRUE(r.positive());
    EXPECT_TRUE(r.addresses.at(0).group());
    EXPECT_EQ(r.addresses.at(0).ownerNodeType(), 'B');
    const NameQueryReply h = DecodeNameQueryResponse(kMultihomed);
    ASSERT_TRUE(h.positive());
    EXPECT_FALSE(h.addresses.at(0).group());
    EXPECT_EQ(h.addresses.at(0).ownerNodeType(), 'H');
}

// One table for both decoders: every fault has a text of its own, and only a record of
// the wrong type shares its key, whichever type it should have had.
TEST(Fault, OneTableWithDistinctTexts) {
    QStringList keys;
    QStringList texts;
    for (int f = 0; f <= static_cast<int>(NameQueryFault::BadRdLength); ++f) {
        const auto fault = static_cast<NameQueryFault>(f);
        keys.append(nbns::FaultKey(fault));
        texts.append(nbns::FaultText(fault));
        EXPECT_EQ(texts.last().isEmpty(), fault == NameQueryFault::None);
    }
    EXPECT_EQ(keys.front(), QString());
    EXPECT_EQ(keys.last(), QStringLiteral("bad_rdlength"));
    EXPECT_EQ(nbns::FaultKey(NameQueryFault::NotNb), QStringLiteral("wrong_type"));
    EXPECT_EQ(nbns::FaultKey(NameQueryFault::NotNbstat), QStringLiteral("wrong_type"));
    keys.removeDuplicates();
    texts.removeDuplicates();
    EXPECT_EQ(keys.size(), static_cast<int>(NameQueryFault::BadRdLength));
    EXPECT_EQ(texts.size(), static_cast<int>(NameQueryFault::BadRdLength) + 1);
}

}  // namespace
