#include "report/datagram_dump.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <numeric>

#include "support/nbns_datagram.h"
#include "support/qstring_printer.h"

namespace {

using nbns_test::Bytes;

Bytes counting(std::size_t size) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

TEST(HexDump, LayoutOfShortAndFullLines) {
    const Bytes bytes = {0x30, 0x39, 0x84, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                         0x00, 0x00, 0x20, 0x43, 0x4B, 0x41, 0x7E, 0x7F, 0xFF};
    EXPECT_EQ(cli::HexDump(bytes),
              QStringLiteral("00000000  30 39 84 00 00 00 00 01  00 00 00 00 20 43 4b 41  "
                             "|09.......... CKA|\n"
                             "00000010  7e 7f ff                                          |~..|\n"
                             "00000013\n"));
    EXPECT_EQ(cli::HexDump({}), QString());
}

TEST(HexDump, DatagramHeaderNamesSenderAndLength) {
    const Bytes one = {0x41};
    EXPECT_EQ(cli::DatagramDump(0xC6126C0B, 137, one),
              QStringLiteral("# 198.18.108.11:137, 1 byte\n"
                             "00000000  41                                                |A|\n"
                             "00000001\n"));
    const Bytes two = {0x41, 0x42};
    EXPECT_TRUE(cli::DatagramDump(0x7F000001, 40000, two)
                    .startsWith(QStringLiteral("# 127.0.0.1:40000, 2 bytes\n00000000  41 42 ")));
}

// The same bytes through the system's hexdump -C (with -v: no line folded into "*").
TEST(HexDump, AgreesWithHexdumpC) {
    const QString hexdump = QStringLiteral("/usr/bin/hexdump");
    if (!QFileInfo(hexdump).isExecutable()) {
        GTEST_SKIP() << "no /usr/bin/hexdump (package bsdextrautils)";
    }
    const Bytes zeros(46, 0);
    const Bytes answer =
        nbns_test::answer({}, {nbns_test::entry("HOST01", 0x00, 0x0400)}, nbns_test::statistics());
    for (const Bytes& bytes : {counting(1), counting(7), counting(8), counting(9), counting(16),
                               counting(17), counting(256), counting(600), zeros, answer}) {
        QProcess process;
        process.start(hexdump, {QStringLiteral("-v"), QStringLiteral("-C")});
        ASSERT_TRUE(process.waitForStarted());
        process.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(cli::HexDump(bytes), QString::fromLatin1(process.readAllStandardOutput()))
            << bytes.size() << " bytes";
    }
}

}  // namespace
