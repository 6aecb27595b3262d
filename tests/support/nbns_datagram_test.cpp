// The datagram builder and the captures the tests share.

#include "support/nbns_datagram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/captures/captures.h"

namespace {

using nbns_test::Bytes;

TEST(Captures, HoldTheBytesTheirCommentsAnnounce) {
    EXPECT_EQ(nbns_test::capture("response-nmbd-to-ours").size(), 193u);
    EXPECT_EQ(nbns_test::capture("request-ours-50").size(), 50u);
}

// The builder writes nmbd's answer field by field to the byte: tests built on it speak
// the same wire as the captures.
TEST(NbnsDatagram, BuildsNmbdAnswerByteForByte) {
    const Bytes built = nbns_test::answer(
        {},
        {nbns_test::entry("HOST01", 0x00, 0x0400), nbns_test::entry("HOST01", 0x03, 0x0400),
         nbns_test::entry("HOST01", 0x20, 0x0400), nbns_test::entry("LABGROUP", 0x00, 0x8400),
         nbns_test::entry("LABGROUP", 0x1E, 0x8400)},
        nbns_test::statistics());
    EXPECT_EQ(built, nbns_test::capture("response-nmbd-to-ours"));
}

TEST(NbnsDatagram, RdLengthAndNumNamesAsGiven) {
    const Bytes built = nbns_test::answer({.transactionId = 0x1234, .rdLength = 0x0089}, 3,
                                          {nbns_test::entry("A", 0x20, 0x0400)}, {});
    ASSERT_EQ(built.size(), 57u + 18u);
    EXPECT_EQ(built[0], 0x12);
    EXPECT_EQ(built[1], 0x34);
    EXPECT_EQ(built[54], 0x00);
    EXPECT_EQ(built[55], 0x89);
    EXPECT_EQ(built[56], 3);
}

// The window's tests script their targets with the same bytes: nmbd's answer again, and an
// adapter address and code page 932 names where the entries and statistics put them.
TEST(NbnsDatagram, NodeStatusAnswerForTheWindowIsTheSameWire) {
    EXPECT_EQ(nbns_test::nodeStatusAnswer({{"HOST01", 0x00, 0x0400},
                                           {"HOST01", 0x03, 0x0400},
                                           {"HOST01", 0x20, 0x0400},
                                           {"LABGROUP", 0x00, 0x8400},
                                           {"LABGROUP", 0x1E, 0x8400}}),
              nbns_test::datagram(nbns_test::capture("response-nmbd-to-ours")));

    const QByteArray built = nbns_test::nodeStatusAnswer(
        {{nbns_test::cp932(QStringLiteral("営業部ｻｰﾊﾞ")), 0x20, 0x0400}},
        {0x00, 0x0C, 0x29, 0x0A, 0x1B, 0x2C});
    ASSERT_EQ(built.size(), 57 + 18 + 46);
    EXPECT_EQ(built.mid(54, 2), QByteArray::fromHex("0041"));  // RDLENGTH
    // 営業部ｻｰﾊﾞ in ten bytes, five spaces, <20>, unique and active.
    EXPECT_EQ(built.mid(57, 18), QByteArray::fromHex("89638bc69594bbb0cade"
                                                     "2020202020"
                                                     "20"
                                                     "0400"));
    EXPECT_EQ(built.mid(75, 6), QByteArray::fromHex("000c290a1b2c"));
    EXPECT_EQ(built.mid(81), QByteArray(40, '\0'));
}

TEST(Captures, UnknownOrMalformedCaptureThrows) {
    EXPECT_THROW(nbns_test::capture("no-such-capture"), std::runtime_error);
    const auto file = std::filesystem::path(::testing::TempDir()) / "odd.hex";
    for (const char* text : {"# a comment\n30 3\n", "30 zz\n", "303\n", "30 -1\n"}) {
        {
            std::ofstream out(file);
            out << text;
        }
        EXPECT_THROW(nbns_test::readCapture(file), std::runtime_error) << text;
    }
    std::filesystem::remove(file);
}

}  // namespace
