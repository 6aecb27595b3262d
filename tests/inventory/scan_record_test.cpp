#include "inventory/scan_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <thread>

#include "report/output.h"
#include "support/nbns_datagram.h"
#include "support/qstring_printer.h"

namespace {

using cli::ReadScanFile;
using cli::ScanFile;
using nbns_test::Bytes;

ScanFile readText(const QByteArray& text) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return ReadScanFile(buffer);
}

// What the tool's own --json writer puts out reads back as the host it described.
TEST(ScanRecord, ReadsWhatTheJsonWriterWrites) {
    cli::HostResult answered;
    answered.address = 0xC000020A;
    answered.outcome = cli::Outcome::Answered;
    Bytes statistics = nbns_test::statistics();
    const Bytes mac = {0x00, 0x15, 0x5D, 0x01, 0x02, 0x03};
    std::copy(mac.begin(), mac.end(), statistics.begin());
    answered.reply = nbns::DecodeNodeStatus(nbns_test::answer(
        {},
        {nbns_test::entry("WINPC", 0x00, 0x6400), nbns_test::entry("CORP", 0x1C, 0xE400),
         nbns_test::entry("CORP", 0x00, 0xE400)},
        statistics));
    cli::HostResult silent;
    silent.address = 0xC000020B;
    silent.outcome = cli::Outcome::NoReply;

    QTemporaryFile written;
    ASSERT_TRUE(written.open());
    {
        cli::OutputSink out(written.handle());
        const cli::OutputSettings settings;  // the writer keeps it by reference
        const auto writer = cli::makeJsonWriter(out, settings);
        ASSERT_TRUE(writer->write(answered));
        ASSERT_TRUE(writer->write(silent));
    }
    ASSERT_TRUE(written.seek(0));
    const QByteArray text = written.readAll();
    const ScanFile file = readText(text);
    EXPECT_EQ(file.error, QString());
    EXPECT_EQ(file.problems, QStringList());
    ASSERT_EQ(file.hosts.size(), 2u);
    const cli::ScanHost& host = file.hosts.at(0xC000020A);
    EXPECT_TRUE(host.answered());
    EXPECT_EQ(host.line, 1);
    EXPECT_EQ(host.computerName, QStringLiteral("WINPC"));
    EXPECT_EQ(host.workgroup, QStringLiteral("CORP"));
    EXPECT_EQ(host.mac, QStringLiteral("00155D010203"));
    ASSERT_EQ(host.names.size(), 3u);
    EXPECT_EQ(host.names[1].name, QStringLiteral("CORP"));
    EXPECT_EQ(host.names[1].suffix, 0x1C);
    EXPECT_TRUE(host.names[1].group);
    EXPECT_EQ(host.names[1].state, QStringLiteral("Registered"));
    EXPECT_EQ(host.names[1].rawName, QStringLiteral("434F5250202020202020202020202020").left(30));
    EXPECT_EQ(host.names[1].display(), QStringLiteral("CORP<1C> GROUP"));
    const cli::ScanHost& other = file.hosts.at(0xC000020B);
    EXPECT_EQ(other.outcome, QStringLiteral("no_reply"));
    EXPECT_FALSE(other.answered());
    EXPECT_EQ(other.line, 2);
    EXPECT_TRUE(other.names.empty());
}

// Keys added by later versions are passed over; keys missing read as null.
TEST(ScanRecord, ToleratesUnknownAndMissingKeys) {
    const ScanFile file = readText(
        R"({"address":"192.0.2.1","outcome":"answered","aliases":["WWW"],"note":"x","names":[{"name":"A","suffix":0,"group":false,"extra":1}]}
{"address":"192.0.2.2"}
{"address":"192.0.2.3","names":[{"name_text":"B              ","suffix_text":"<20>","type":"GROUP"}]}
)");
    EXPECT_EQ(file.problems, QStringList());
    ASSERT_EQ(file.hosts.size(), 3u);
    EXPECT_EQ(file.hosts.at(0xC0000201).names.at(0).name, QStringLiteral("A"));
    EXPECT_EQ(file.hosts.at(0xC0000202).outcome, QString());
    EXPECT_EQ(file.hosts.at(0xC0000202).mac, QString());
    const cli::ScanName& name = file.hosts.at(0xC0000203).names.at(0);
    EXPECT_EQ(name.name, QStringLiteral("B"));
    EXPECT_EQ(name.suffix, 0x20);
    EXPECT_TRUE(name.group);
    EXPECT_EQ(name.rawName, QString());
}

// A hand-edited file may pad octets with zeros; they read as decimal numbers.
TEST(ScanRecord, ReadsAddressOctetsWithLeadingZeros) {
    const ScanFile file = readText(R"({"address":"192.000.002.010","outcome":"answered"})"
                                   "\n");
    EXPECT_EQ(file.problems, QStringList());
    ASSERT_EQ(file.hosts.size(), 1u);
    EXPECT_EQ(file.hosts.count(0xC000020A), 1u);
}

struct BadLineCase {
    const char* label;
    QByteArray line;
    QString problem;  // after "line 2: "
};

void PrintTo(const BadLineCase& c, std::ostream* out) {
    *out << c.label;
}

class ScanRecordBadLine : public testing::TestWithParam<BadLineCase> {};

// Each bad line between two good ones: named by its number, the good ones still read.
TEST_P(ScanRecordBadLine, IsLeftOutWithItsNumber) {
    const ScanFile file = readText(R"({"address":"192.0.2.1","outcome":"answered"})"
                                   "\n" +
                                   GetParam().line + "\n" +
                                   R"({"address":"192.0.2.9","outcome":"answered"})"
                                   "\n");
    EXPECT_EQ(file.problems, QStringList{QStringLiteral("line 2: ") + GetParam().problem});
    EXPECT_EQ(file.problemCount, 1);
    EXPECT_EQ(file.error, QString());
    ASSERT_EQ(file.hosts.size(), 2u);
    EXPECT_EQ(file.hosts.at(0xC0000209).line, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScanRecordBadLine,
    testing::Values(
        BadLineCase{"truncated_json", R"({"address":"192.0.2.5","outc)",
                    QStringLiteral("not JSON (unterminated string)")},
        BadLineCase{"plain_text", "192.0.2.5 HOST05", QStringLiteral("not JSON (illegal value)")},
        BadLineCase{"blanks_then_text", " \t\r192.0.2.5",
                    QStringLiteral("not JSON (illegal value)")},
        BadLineCase{"string", R"("192.0.2.5")", QStringLiteral("not JSON (illegal value)")},
        BadLineCase{"vertical_tab_before_object", "\v{\"address\":\"192.0.2.5\"}",
                    QStringLiteral("not JSON (illegal value)")},
        BadLineCase{"byte_order_mark_then_text", "\xEF\xBB\xBFhost",
                    QStringLiteral("not JSON (illegal value)")},
        BadLineCase{"array", R"(["192.0.2.5"])", QStringLiteral("not a JSON object")},
        BadLineCase{"no_address", R"({"outcome":"answered"})",
                    QStringLiteral("no dotted \"address\"")},
        BadLineCase{"address_number", R"({"address":3221225989})",
                    QStringLiteral("no dotted \"address\"")},
        BadLineCase{"octet_over_255", R"({"address":"192.0.2.256"})",
                    QStringLiteral("no dotted \"address\"")},
        BadLineCase{"three_octets", R"({"address":"192.0.2"})",
                    QStringLiteral("no dotted \"address\"")},
        BadLineCase{"signed_octet", R"({"address":"192.0.+2.5"})",
                    QStringLiteral("no dotted \"address\"")},
        BadLineCase{"blank_before_address", R"({"address":" 192.0.2.5"})",
                    QStringLiteral("no dotted \"address\"")},
        BadLineCase{"mac_number", R"({"address":"192.0.2.5","mac":5})",
                    QStringLiteral("\"mac\" is not a string")},
        BadLineCase{"names_object", R"({"address":"192.0.2.5","names":{}})",
                    QStringLiteral("\"names\" is not a list")},
        BadLineCase{"name_not_object", R"({"address":"192.0.2.5","names":["A"]})",
                    QStringLiteral("a \"names\" entry is not an object")},
        BadLineCase{"name_without_suffix", R"({"address":"192.0.2.5","names":[{"name":"A"}]})",
                    QStringLiteral("a \"names\" entry has no suffix from 0 to 255")},
        BadLineCase{"suffix_out_of_range", R"({"address":"192.0.2.5","names":[{"suffix":256}]})",
                    QStringLiteral("a \"names\" entry has no suffix from 0 to 255")},
        BadLineCase{"suffix_text_not_hex",
                    R"({"address":"192.0.2.5","names":[{"suffix_text":"<1G>"}]})",
                    QStringLiteral("a \"names\" entry has no suffix from 0 to 255")},
        BadLineCase{"same_address_again", R"({"address":"192.0.2.1","outcome":"no_reply"})",
                    QStringLiteral("192.0.2.1 already on line 1")},
        BadLineCase{"over_long_line",
                    QByteArray(R"({"address":"192.0.2.5","x":")") +
                        QByteArray(cli::kMaxScanLineBytes + 10, 'a') + "\"}",
                    QStringLiteral("longer than 1048576 bytes")}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(ScanRecord, EmptyLinesAndLineEnds) {
    const ScanFile file =
        readText("\r\n\n{\"address\":\"192.0.2.1\"}\r\n   \n{\"address\":\"192.0.2.2\"}");
    EXPECT_EQ(file.problems, QStringList());
    EXPECT_EQ(file.hosts.at(0xC0000201).line, 3);
    EXPECT_EQ(file.hosts.at(0xC0000202).line, 5) << "a last line without a line end";
}

TEST(ScanRecord, ManyBadLinesAreCountedNotAllListed) {
    QByteArray text = "{\"address\":\"192.0.2.1\"}\n";
    for (int i = 0; i < 25; ++i) {
        text += "garbage\n";
    }
    const ScanFile file = readText(text);
    EXPECT_EQ(file.problemCount, 25);
    ASSERT_EQ(file.problems.size(), 10) << "the rest only counted, once";
    EXPECT_TRUE(file.problems[9].startsWith(QStringLiteral("line 11: ")));
    EXPECT_EQ(file.error, QString());
}

// Past the lines listed, a line is still told from a host by what it holds: lines that
// cannot be one object are counted, one with blanks around its object is read.
TEST(ScanRecord, LinesPastTheListedAreStillReadOrCounted) {
    QByteArray text;
    for (int i = 0; i < 10; ++i) {
        text += "garbage\n";
    }
    text += R"(["192.0.2.1"])"
            "\n"
            R"({"address":"192.0.2.2")"
            "\n"
            " \t{\"address\":\"192.0.2.3\"} \t\r\n"
            R"({"address":"192.0.2.4"}x)"
            "\n"
            R"(  [{"address":"192.0.2.5"}])"
            "\n"
            R"({"address":"192.0.2.6","names":[{"suffix":0}]})"
            "\n";
    const ScanFile file = readText(text);
    EXPECT_EQ(file.problemCount, 14);
    EXPECT_EQ(file.problems.size(), 10);
    ASSERT_EQ(file.hosts.size(), 2u);
    EXPECT_EQ(file.hosts.at(0xC0000203).line, 13);
    EXPECT_EQ(file.hosts.at(0xC0000206).names.size(), 1u);
}

// Only the hosts a scan asks are kept: the others are read past, neither kept nor left
// out with a message, and a file whose hosts are all elsewhere still serves.
TEST(ScanRecord, KeepsOnlyTheHostsAsked) {
    QBuffer buffer;
    buffer.setData(R"({"address":"192.0.2.1","outcome":"answered"}
{"address":"198.51.100.7","outcome":"answered"}
{"address":"198.51.100.7","outcome":"no_reply"}
not json
{"address":"192.0.2.1","outcome":"no_reply"}
{"address":"192.0.2.2","outcome":"no_reply"}
)");
    buffer.open(QIODevice::ReadOnly);
    const auto inTestNet = [](std::uint32_t address) { return address >> 8 == 0xC00002; };
    const ScanFile file = ReadScanFile(buffer, inTestNet);
    EXPECT_EQ(file.error, QString());
    ASSERT_EQ(file.hosts.size(), 2u);
    EXPECT_TRUE(file.hosts.at(0xC0000201).answered());
    EXPECT_EQ(file.hosts.at(0xC0000202).line, 6);
    EXPECT_EQ(file.problems, (QStringList{QStringLiteral("line 4: not JSON (illegal value)"),
                                          QStringLiteral("line 5: 192.0.2.1 already on line 1")}));

    buffer.seek(0);
    const ScanFile elsewhere =
        ReadScanFile(buffer, [](std::uint32_t address) { return address == 0x0A000001; });
    EXPECT_EQ(elsewhere.error, QString()) << "hosts, none of them asked";
    EXPECT_TRUE(elsewhere.hosts.empty());
}

TEST(ScanRecord, FileThatCannotServe) {
    EXPECT_EQ(readText("").error, QStringLiteral("holds no host"));
    EXPECT_EQ(readText("\n\n").error, QStringLiteral("holds no host"));
    EXPECT_EQ(readText("nothing\nhere\n").error, QStringLiteral("no line is a scan result"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("previous.jsonl"));
    EXPECT_EQ(ReadScanFile(missing).error,
              QStringLiteral("cannot read %1: No such file or directory").arg(missing));
    QFile bad(missing);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<html>\n");
    bad.close();
    EXPECT_EQ(ReadScanFile(missing).error, missing + QStringLiteral(": no line is a scan result"));
}

}  // namespace

namespace {

// A host line of exactly the given length, padded inside an unknown key.
QByteArray lineOfLength(qint64 length) {
    const QByteArray head = R"({"address":"192.0.2.7","pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(length - head.size() - tail.size(), 'p') + tail;
}

// The limit counts the bytes before the line feed (a carriage return among them).
TEST(ScanRecord, LineLengthLimit) {
    for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n"), QByteArray()}) {
        const ScanFile longest =
            readText(lineOfLength(cli::kMaxScanLineBytes - (end == "\r\n" ? 1 : 0)) + end);
        EXPECT_EQ(longest.problems, QStringList()) << end.size();
        EXPECT_EQ(longest.hosts.size(), 1u);
    }
    const ScanFile tooLong = readText(lineOfLength(cli::kMaxScanLineBytes + 1) + "\n");
    EXPECT_EQ(tooLong.problems, QStringList{QStringLiteral("line 1: longer than 1048576 bytes")});
    EXPECT_EQ(tooLong.error, QStringLiteral("no line is a scan result"));
}

}  // namespace

namespace {

// Lines that cross the reader's 64 KiB reads: each is read whole, wherever its end falls.
TEST(ScanRecord, LinesAcrossReads) {
    QByteArray text;
    for (int i = 1; i <= 200; ++i) {
        text += R"({"address":"192.0.2.)" + QByteArray::number(i) + R"(","pad":")" +
                QByteArray(997 * i % 5000, 'x') + "\"}\n";
    }
    const ScanFile file = readText(text);
    EXPECT_EQ(file.problems, QStringList());
    EXPECT_EQ(file.hosts.size(), 200u);
    EXPECT_EQ(file.hosts.at(0xC00002C8).line, 200);
}

// A key given twice would otherwise be read as its last value alone.
TEST(ScanRecord, KeyTwiceInOneObjectIsLeftOut) {
    const ScanFile file =
        readText(R"({"address":"192.0.2.1","outcome":"answered","outcome":"no_reply"})"
                 "\n"
                 R"({"address":"192.0.2.2","names":[{"suffix":0,"suffix":32}]})"
                 "\n"
                 R"({"address":"192.0.2.3","detail":"a:b \" c:","names":[{"suffix":0}]})"
                 "\n");
    EXPECT_EQ(file.problems,
              (QStringList{QStringLiteral("line 1: a key stands twice in one object"),
                           QStringLiteral("line 2: a key stands twice in one object")}));
    EXPECT_EQ(file.hosts.count(0xC0000203), 1u) << "colons inside strings are no keys";
}

// A pipe or FIFO says it is at its end whenever nothing waits in it; it is read to its real
// end all the same, however slowly its writer writes.
TEST(ScanRecord, FifoIsReadToItsEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = dir.filePath(QStringLiteral("previous.jsonl")).toLocal8Bit();
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    std::thread writer([&fifo] {
        QFile out(QString::fromLocal8Bit(fifo));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 3; ++i) {
            out.write(R"({"address":"192.0.2.)" + QByteArray::number(i) + "\"}\n");
            out.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const ScanFile file = ReadScanFile(QString::fromLocal8Bit(fifo));
    writer.join();
    EXPECT_EQ(file.error, QString());
    EXPECT_EQ(file.hosts.size(), 3u);
}

// A device that never ends holds no scan: refused at once, not read for ever.
TEST(ScanRecord, EndlessDeviceIsRefused) {
    for (const QString& device : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom")}) {
        EXPECT_EQ(
            ReadScanFile(device).error,
            QStringLiteral("cannot read %1: a device, not a file of scan results").arg(device));
    }
}

}  // namespace
