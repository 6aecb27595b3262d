// norvex-cli's runs in-process on a scripted network, as the user reads them: names in
// the chosen code page, MAC vendors, lines for hosts files, datagram dumps, what changed
// since an earlier scan, every address of a host, discovery by broadcast, and a link too
// slow for the deadline.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <set>
#include <thread>

#include "cli/scan_command.h"
#include "scan/scripted_network.h"

namespace {

using cli_test::Bytes;
using cli_test::ScriptedNetwork;
using nbns_test::entry;
using namespace std::chrono_literals;

const QString kRegistry = QStringLiteral(NORVEX_CLI_TEST_DATA "/ieee-data");

constexpr std::uint32_t lab(std::uint32_t lastOctet) {
    return 0xC6120000u | lastOctet;  // 198.18.0.x, never reached: the network is scripted
}

// One host of the scripted network.
struct Host {
    Host(Bytes answer = {}) : table(std::move(answer)) {}  // NOLINT: braces read as a table
    Bytes table;                            // its node status answer; the id is set per request
    std::uint32_t answersFrom = 0;          // 0: answers from the address asked
    std::vector<std::uint32_t> registered;  // its NAME QUERY answer; none when empty
    int discoveryAnswers = 0;               // answers to the broadcast wildcard query
};

Bytes tableOf(const std::vector<Bytes>& entries,
              const Bytes& statistics = nbns_test::statistics()) {
    return nbns_test::answer({}, entries, statistics);
}

Bytes nameEntry(const Bytes& name, std::uint8_t suffix, std::uint16_t flags) {
    return entry({reinterpret_cast<const char*>(name.data()), name.size()}, suffix, flags);
}

// Answers what each host would, 2 ms after the request.
void wire(ScriptedNetwork& net, std::map<std::uint32_t, Host> hosts, std::uint32_t broadcast = 0) {
    net.onSent = [hosts = std::move(hosts), broadcast](ScriptedNetwork& n,
                                                       const ScriptedNetwork::Sent& sent) {
        const auto after = sent.at + 2ms;
        if (sent.address == broadcast) {
            for (const auto& [address, host] : hosts) {
                for (int i = 0; i < host.discoveryAnswers; ++i) {
                    n.datagramAt(after, address, 137,
                                 nbns_test::nameQueryAnswer(sent.bytes, {address}));
                }
            }
            return;
        }
        const auto found = hosts.find(sent.address);
        if (found == hosts.end()) {
            return;
        }
        const Host& host = found->second;
        if (nbns_test::questionType(sent.bytes) == 0x0020) {
            if (!host.registered.empty()) {
                n.datagramAt(after, sent.address, 137,
                             nbns_test::nameQueryAnswer(sent.bytes, host.registered));
            }
            return;
        }
        Bytes reply = host.table;
        reply[0] = sent.bytes[0];
        reply[1] = sent.bytes[1];
        n.datagramAt(after, host.answersFrom != 0 ? host.answersFrom : sent.address, 137,
                     std::move(reply));
    };
}

struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

QString readBack(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

CliRun run(const QStringList& arguments, ScriptedNetwork& net,
           const QString& registry = kRegistry) {
    QTemporaryFile out;
    QTemporaryFile err;
    EXPECT_TRUE(out.open() && err.open());
    std::FILE* errFile = ::fdopen(::dup(err.handle()), "w");
    EXPECT_NE(errFile, nullptr);
    const cli::CommandLine line =
        cli::parseCommandLine(QStringList{"norvex-cli", "-r", "1", "-t", "200"} + arguments);
    EXPECT_EQ(line.action, cli::CommandLine::Action::Scan) << line.text.toStdString();
    CliRun result;
    result.status = cli::runCommand(line, {out.handle(), errFile, false}, {&net, &net, registry});
    std::fclose(errFile);
    result.out = readBack(out.fileName());
    result.err = readBack(err.fileName());
    return result;
}

QJsonObject jsonLine(const QString& line) {
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

// The same name bytes read in each code page, and the bytes of each code page's "ÄÖPC":
// what the user sees depends only on --codepage, and raw_name keeps the bytes.
struct CodePageCase {
    const char* label;
    QStringList option;
    Bytes name;
    const char* shown;
    const char* rawName;
};

class CodePageRun : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageRun, NamesInTheChosenCodePageBytesKept) {
    const CodePageCase& c = GetParam();
    ScriptedNetwork net;
    wire(net, {{lab(10),
                {tableOf({nameEntry(c.name, 0x00, 0x0400), nameEntry(c.name, 0x03, 0x0400),
                          entry("LAB", 0x00, 0x8400)})}}});
    const CliRun json = run(c.option + QStringList{"--json", "198.18.0.10"}, net);
    EXPECT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject host = jsonLine(json.out.trimmed());
    EXPECT_EQ(host[u"computer_name"].toString().toStdString(), c.shown);
    EXPECT_EQ(host[u"names"][0][u"name"].toString().toStdString(), c.shown);
    EXPECT_EQ(host[u"names"][0][u"raw_name"].toString().toStdString(), c.rawName);
    // The user name <03> shares the computer name, so it is no user; its use is read from
    // the decoded name like the window's.
    EXPECT_TRUE(host[u"user"].isNull());

    const CliRun table = run(c.option + QStringList{"198.18.0.10"}, net);
    EXPECT_TRUE(table.out.contains(
        QStringLiteral("  Computer name: %1   Workgroup: LAB").arg(QString::fromUtf8(c.shown))))
        << table.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, CodePageRun,
                         ::testing::Values(CodePageCase{"Cp850",
                                                        {"--codepage", "cp850"},
                                                        {0x8E, 0x99, 'P', 'C'},
                                                        "ÄÖPC",
                                                        "8E9950432020202020202020202020"},
                                           CodePageCase{"Cp437",
                                                        {"--codepage", "437"},
                                                        {0x8E, 0x99, 'P', 'C'},
                                                        "ÄÖPC",
                                                        "8E9950432020202020202020202020"},
                                           CodePageCase{"Cp1252",
                                                        {"--codepage", "windows-1252"},
                                                        {0xC4, 0xD6, 'P', 'C'},
                                                        "ÄÖPC",
                                                        "C4D650432020202020202020202020"},
                                           CodePageCase{"Cp852",
                                                        {"--codepage", "cp852"},
                                                        {0x97, 0x8F, 'P', 'C'},
                                                        "ŚĆPC",
                                                        "978F50432020202020202020202020"},
                                           CodePageCase{"Cp866",
                                                        {"--codepage", "cp866"},
                                                        {0x8F, 0x8A, 'P', 'C'},
                                                        "ПКPC",
                                                        "8F8A50432020202020202020202020"},
                                           CodePageCase{"Utf8",
                                                        {"--codepage", "utf-8"},
                                                        {0xC3, 0x84, 0xC3, 0x96, 'P', 'C'},
                                                        "ÄÖPC",
                                                        "C384C3965043202020202020202020"},
                                           // The window's code page unless told otherwise: the same
                                           // bytes as cp1252's are half-width katakana.
                                           CodePageCase{"DefaultIsCp932",
                                                        {},
                                                        {0xC4, 0xD6, 'P', 'C'},
                                                        "ﾄﾖPC",
                                                        "C4D650432020202020202020202020"},
                                           CodePageCase{"Cp850ReadsCp1252BytesAsItsOwn",
                                                        {"--codepage", "cp850"},
                                                        {0xC4, 0xD6, 'P', 'C'},
                                                        "─ÍPC",
                                                        "C4D650432020202020202020202020"}),
                         [](const auto& row) { return std::string(row.param.label); });

class CodePageOpenedLate : public ::testing::TestWithParam<QStringList> {};

// The converter opens at the first name that is not plain ASCII: a scan whose first hosts
// send ASCII names alone reads a later host's double-byte CP932 name ("日本PC") all the
// same, by default and with --codepage cp932, and the ASCII names around it unchanged.
TEST_P(CodePageOpenedLate, DoubleByteNameAfterAsciiNames) {
    ScriptedNetwork net;
    const Bytes japanese{0x93, 0xFA, 0x96, 0x7B, 'P', 'C'};
    wire(net,
         {{lab(10), {tableOf({entry("ASCII-ONE", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}},
          {lab(11), {tableOf({nameEntry(japanese, 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}},
          {lab(12), {tableOf({entry("ASCII-TWO", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}}});
    const CliRun json = run(GetParam() + QStringList{"--json", "198.18.0.10-12"}, net);
    EXPECT_EQ(json.status, 0) << json.err.toStdString();
    const QStringList lines = json.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 3) << json.out.toStdString();
    EXPECT_EQ(jsonLine(lines[0])[u"computer_name"].toString(), QStringLiteral("ASCII-ONE"));
    EXPECT_EQ(jsonLine(lines[1])[u"computer_name"].toString(), QStringLiteral("日本PC"));
    EXPECT_EQ(jsonLine(lines[1])[u"names"][0][u"raw_name"].toString(),
              QStringLiteral("93FA967B5043202020202020202020"));
    EXPECT_EQ(jsonLine(lines[2])[u"computer_name"].toString(), QStringLiteral("ASCII-TWO"));
}

INSTANTIATE_TEST_SUITE_P(Options, CodePageOpenedLate,
                         ::testing::Values(QStringList{}, QStringList{"--codepage", "cp932"}),
                         [](const auto& row) {
                             return row.param.isEmpty() ? std::string("Default")
                                                        : std::string("Cp932Given");
                         });

TEST(VendorRun, KnownVendorShownUnknownAndZeroMacNull) {
    ScriptedNetwork net;
    const std::vector<Bytes> names{entry("PC", 0x00, 0x0400)};
    wire(net, {{lab(10), {tableOf(names, nbns_test::statistics({0x00, 0x15, 0x5D, 1, 2, 3}))}},
               {lab(11), {tableOf(names, nbns_test::statistics({0x02, 0x42, 0xAC, 1, 2, 3}))}},
               {lab(12), {tableOf(names)}}});
    const CliRun json = run({"--json", "198.18.0.10-12"}, net);
    EXPECT_EQ(json.status, 0);
    EXPECT_TRUE(json.err.isEmpty()) << json.err.toStdString();
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(jsonLine(lines[0])[u"vendor"].toString(), QStringLiteral("Microsoft Corporation"));
    EXPECT_TRUE(jsonLine(lines[1])[u"vendor"].isNull()) << "a locally administered MAC";
    EXPECT_TRUE(jsonLine(lines[2])[u"vendor"].isNull()) << "no MAC";

    const CliRun table = run({"198.18.0.10"}, net);
    EXPECT_TRUE(table.out.contains(
        QStringLiteral("  Computer name: PC   Workgroup: -   User: -   MAC: 00:15:5d:01:02:03 "
                       "(Microsoft Corporation)\n")))
        << table.out.toStdString();
    const CliRun csv = run({"--csv", "198.18.0.10"}, net);
    EXPECT_TRUE(csv.out.contains(QStringLiteral(",Microsoft Corporation,,\r\n")))
        << csv.out.toStdString();
}

TEST(VendorRun, MissingRegistryGivesNullAndOneWarningNeverAFailure) {
    ScriptedNetwork net;
    const std::vector<Bytes> names{entry("PC", 0x00, 0x0400)};
    const Bytes statistics = nbns_test::statistics({0x00, 0x15, 0x5D, 1, 2, 3});
    wire(net, {{lab(10), {tableOf(names, statistics)}}, {lab(11), {tableOf(names, statistics)}}});
    const QTemporaryDir empty;
    const CliRun json =
        run({"--json", "198.18.0.10-11"}, net, empty.path() + QStringLiteral("/none"));
    EXPECT_EQ(json.status, 0);
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        EXPECT_TRUE(jsonLine(line)[u"vendor"].isNull());
        EXPECT_EQ(jsonLine(line)[u"mac"].toString(), QStringLiteral("00155D010203"));
    }
    EXPECT_EQ(json.err.count(u'\n'), 1) << json.err.toStdString();
    EXPECT_TRUE(
        json.err.startsWith(QStringLiteral("norvex-cli: MAC vendors unknown: cannot read ")))
        << json.err.toStdString();
}

// A domain controller with an alias, a workstation, and an address that does not answer.
std::map<std::uint32_t, Host> officeHosts() {
    return {{lab(10),
             {tableOf({entry("DC01", 0x00, 0x0400), entry("FILES", 0x00, 0x0400),
                       entry("CORP", 0x00, 0x8400), entry("CORP", 0x1C, 0x8400)})}},
            {lab(11), {tableOf({entry("WS-07", 0x00, 0x0400), entry("CORP", 0x00, 0x8400)})}}};
}

TEST(HostFilesRun, LinesForAnsweringHostsOnly) {
    ScriptedNetwork net;
    wire(net, officeHosts());
    const CliRun hosts = run({"--hosts", "198.18.0.10-12"}, net);
    EXPECT_EQ(hosts.status, 1) << "one address did not answer";
    EXPECT_EQ(hosts.out.toStdString(),
              "198.18.0.10\tDC01\tFILES\n"
              "198.18.0.11\tWS-07\n");
    const CliRun lmhosts = run({"--lmhosts", "198.18.0.10-12"}, net);
    EXPECT_EQ(lmhosts.out.toStdString(),
              "198.18.0.10\tDC01\t#PRE\t#DOM:CORP\n"
              "198.18.0.10\tFILES\t#PRE\n"
              "198.18.0.11\tWS-07\t#PRE\n");
}

TEST(DumpRun, EveryDatagramOnStandardErrorResultsUnchanged) {
    ScriptedNetwork net;
    std::map<std::uint32_t, Host> hosts = officeHosts();
    hosts[lab(10)].registered = {lab(10)};
    wire(net, hosts);
    const CliRun plain = run({"--summary", "--addresses", "198.18.0.10-11"}, net);
    const CliRun dumped = run({"--summary", "--addresses", "--dump", "198.18.0.10-11"}, net);
    EXPECT_EQ(dumped.out, plain.out);
    EXPECT_TRUE(plain.err.isEmpty());
    // Two node status answers and one NAME QUERY answer, each under its own heading.
    const QStringList lines = dumped.err.split(u'\n', Qt::SkipEmptyParts);
    QStringList headings;
    for (const QString& line : lines) {
        if (line.startsWith(u'#')) {
            headings << line;
        }
    }
    const auto size = [](const Bytes& b) { return QString::number(b.size()); };
    Bytes probe(50, 0);
    EXPECT_EQ(headings, (QStringList{"# 198.18.0.10:137, " + size(hosts[lab(10)].table) + " bytes",
                                     "# 198.18.0.11:137, " + size(hosts[lab(11)].table) + " bytes",
                                     "# 198.18.0.10:137, " +
                                         size(nbns_test::nameQueryAnswer(probe, {1})) + " bytes"}))
        << dumped.err.toStdString();
    // A full line: offset, sixteen bytes in two groups, their printable characters. Byte 2
    // onwards of a node status answer: flags 84 00, QDCOUNT 0, ANCOUNT 1, NSCOUNT, ARCOUNT,
    // the name's length 0x20 and its first letters.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("00000000  "))) << lines[1].toStdString();
    EXPECT_EQ(lines[1].mid(16, 45).toStdString(), "84 00 00 00 00 01  00 00 00 00 20 43 4b 41  |");
}

TEST(DiffRun, ReportsOnlyWhatChangedAndExitStatusSaysSo) {
    ScriptedNetwork before;
    wire(before,
         {{lab(10), {tableOf({entry("HOST10", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}},
          {lab(11), {tableOf({entry("OLDNAME", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}},
          {lab(12), {tableOf({entry("HOST12", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}}});
    const CliRun first = run({"--json", "198.18.0.10-13"}, before);
    ASSERT_EQ(first.status, 1);
    QTemporaryFile previous;
    ASSERT_TRUE(previous.open());
    previous.write(first.out.toUtf8());
    previous.flush();

    ScriptedNetwork same;
    wire(same, {{lab(10), {tableOf({entry("HOST10", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}},
                {lab(11), {tableOf({entry("OLDNAME", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}},
                {lab(12), {tableOf({entry("HOST12", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}}});
    const CliRun unchanged = run({"--diff", previous.fileName(), "198.18.0.10-13"}, same);
    EXPECT_EQ(unchanged.status, 0);
    EXPECT_TRUE(unchanged.out.isEmpty()) << unchanged.out.toStdString();
    EXPECT_TRUE(unchanged.err.isEmpty()) << unchanged.err.toStdString();

    // .11 renamed, .12 stopped, .13 started; .10 the same.
    ScriptedNetwork after;
    wire(after,
         {{lab(10), {tableOf({entry("HOST10", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}},
          {lab(11), {tableOf({entry("NEWNAME", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}},
          {lab(13), {tableOf({entry("HOST13", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}}});
    const CliRun text = run({"--diff", previous.fileName(), "198.18.0.10-13"}, after);
    EXPECT_EQ(text.status, 1);
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << text.err.toStdString();
    EXPECT_TRUE(lines.front().contains(QStringLiteral("198.18.0.11")) &&
                lines.front().contains(QStringLiteral("computer name OLDNAME -> NEWNAME")))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("name added NEWNAME<00> UNIQUE")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("name removed OLDNAME<00> UNIQUE")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("gone     198.18.0.12")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("new      198.18.0.13")));
    EXPECT_FALSE(text.out.contains(QStringLiteral("198.18.0.10")));
    EXPECT_EQ(lines.back(), QStringLiteral("3 hosts: 1 new, 1 gone, 1 changed"));

    const CliRun json = run({"--diff", previous.fileName(), "--json", "198.18.0.10-13"}, after);
    EXPECT_EQ(json.status, 1);
    QStringList changes;
    for (const QString& line : json.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject change = jsonLine(line);
        changes << change[u"address"].toString() + u' ' + change[u"change"].toString();
    }
    EXPECT_EQ(changes, (QStringList{"198.18.0.11 changed", "198.18.0.12 gone", "198.18.0.13 new"}));

    // The earlier scan covered .10 to .13; asking only .10 compares only .10.
    const CliRun narrower = run({"--diff", previous.fileName(), "198.18.0.10"}, after);
    EXPECT_EQ(narrower.status, 0);
    EXPECT_TRUE(narrower.out.isEmpty()) << narrower.out.toStdString();
}

TEST(DiffRun, UnreadablePreviousScanStopsBeforeScanning) {
    ScriptedNetwork net;
    wire(net, officeHosts());
    const CliRun missing = run({"--diff", "/nonexistent/last.jsonl", "198.18.0.10"}, net);
    EXPECT_EQ(missing.status, 3);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(
        missing.err.startsWith(QStringLiteral("norvex-cli: cannot compare with "
                                              "/nonexistent/last.jsonl: ")))
        << missing.err.toStdString();
    EXPECT_TRUE(net.sent().empty());
}

// An earlier scan from a FIFO (as `--diff <(...)` gives it) compares as the same file does;
// a file with no host cannot serve.
TEST(DiffRun, PreviousScanFromAFifoOrEmpty) {
    const auto hosts = [] {
        return std::map<std::uint32_t, Host>{
            {lab(10), {tableOf({entry("HOST10", 0x00, 0x0400), entry("LAB", 0x00, 0x8400)})}}};
    };
    ScriptedNetwork before;
    wire(before, hosts());
    const CliRun first = run({"--json", "198.18.0.10"}, before);
    ASSERT_EQ(first.status, 0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("previous.jsonl"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    std::thread writer([&] {
        QFile out(fifo);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(first.out.toUtf8());
    });
    ScriptedNetwork same;
    wire(same, hosts());
    const CliRun unchanged = run({"--diff", fifo, "198.18.0.10"}, same);
    writer.join();
    EXPECT_EQ(unchanged.status, 0) << unchanged.out.toStdString() << unchanged.err.toStdString();
    EXPECT_TRUE(unchanged.out.isEmpty());

    QFile empty(dir.filePath(QStringLiteral("empty.jsonl")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ScriptedNetwork again;
    wire(again, hosts());
    const CliRun refused = run({"--diff", empty.fileName(), "198.18.0.10"}, again);
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err, QStringLiteral("norvex-cli: cannot compare with %1: %1: holds no host\n")
                               .arg(empty.fileName()));
    EXPECT_TRUE(again.sent().empty());
}

TEST(AddressesRun, EveryRegisteredAddressAndWhyNoneWhereNone) {
    ScriptedNetwork net;
    std::map<std::uint32_t, Host> hosts = officeHosts();
    hosts[lab(10)].registered = {lab(10), 0xC6130005};  // and 198.19.0.5 on another subnet
    wire(net, hosts);
    const CliRun json = run({"--json", "--addresses", "198.18.0.10-12"}, net);
    EXPECT_EQ(json.status, 1);
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(jsonLine(lines[0])[u"addresses"].toArray(),
              (QJsonArray{QStringLiteral("198.18.0.10"), QStringLiteral("198.19.0.5")}));
    EXPECT_EQ(jsonLine(lines[1])[u"addresses"].toArray(), QJsonArray{});
    EXPECT_EQ(jsonLine(lines[1])[u"addresses_problem"].toString(), QStringLiteral("no reply"));
    EXPECT_TRUE(jsonLine(lines[2])[u"addresses"].isNull()) << "not asked: no answer";

    // The query names the computer name's own bytes, <00>, unicast, to the host asked.
    std::vector<ScriptedNetwork::Sent> queries;
    for (const ScriptedNetwork::Sent& sent : net.sent()) {
        if (nbns_test::questionType(sent.bytes) == 0x0020 && sent.address == lab(10)) {
            queries.push_back(sent);
        }
    }
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].bytes[2] & 0x01, 0) << "no broadcast bit";
    EXPECT_EQ(std::string(queries[0].bytes.begin() + 13, queries[0].bytes.begin() + 45),
              "EEEDDADBCACACACACACACACACACACAAA");  // "DC01" padded, suffix 00

    const CliRun table = run({"--addresses", "198.18.0.10-11"}, net);
    EXPECT_TRUE(table.out.contains(QStringLiteral("  Addresses: 198.18.0.10, 198.19.0.5\n")));
    EXPECT_TRUE(table.out.contains(QStringLiteral("  Addresses: none (no reply)\n")));
}

TEST(AddressesRun, AnswerFromAnotherAddressOfTheHostIsItsAnswer) {
    ScriptedNetwork net;
    std::map<std::uint32_t, Host> hosts = officeHosts();
    hosts[lab(10)].answersFrom = lab(20);
    wire(net, hosts);
    const CliRun json = run({"--json", "--addresses", "198.18.0.10-11"}, net);
    EXPECT_EQ(json.status, 0) << json.out.toStdString();
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(jsonLine(lines[0])[u"outcome"].toString(), QStringLiteral("answered"));
    EXPECT_EQ(jsonLine(lines[0])[u"answered_from"].toString(), QStringLiteral("198.18.0.20"));
    EXPECT_EQ(jsonLine(lines[0])[u"computer_name"].toString(), QStringLiteral("DC01"));
    EXPECT_TRUE(jsonLine(lines[1])[u"answered_from"].isNull());
}

TEST(DiscoverRun, OneBroadcastQueryThenAScanOfWhoAnsweredEachOnce) {
    ScriptedNetwork net;
    std::map<std::uint32_t, Host> hosts = officeHosts();
    hosts[lab(10)].discoveryAnswers = 2;  // as nmbd answers, from two sockets
    hosts[lab(11)].discoveryAnswers = 1;
    hosts[lab(12)] = {tableOf({entry("QUIET", 0x00, 0x0400)})};  // does not answer the broadcast
    wire(net, hosts, lab(255));
    const CliRun summary = run({"--summary", "--discover", "198.18.0.255"}, net);
    EXPECT_EQ(summary.status, 0) << summary.err.toStdString();
    const QStringList lines = summary.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << summary.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("198.18.0.10     DC01 ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("198.18.0.11     WS-07 ")));

    std::vector<std::uint32_t> destinations;
    for (const ScriptedNetwork::Sent& sent : net.sent()) {
        destinations.push_back(sent.address);
    }
    ASSERT_FALSE(destinations.empty());
    EXPECT_EQ(destinations.front(), lab(255));
    EXPECT_EQ(std::count(destinations.begin(), destinations.end(), lab(255)), 1);
    EXPECT_EQ(std::count(destinations.begin(), destinations.end(), lab(12)), 0);
    const Bytes& query = net.sent().front().bytes;
    EXPECT_EQ(nbns_test::questionType(query), 0x0020);
    EXPECT_EQ(query[2] & 0x01, 0x01) << "broadcast bit";
    EXPECT_EQ(std::string(query.begin() + 13, query.begin() + 15), "CK") << "the wildcard";
}

TEST(DiscoverRun, NobodyAnsweringIsSaidAndNothingElseSent) {
    ScriptedNetwork net;
    wire(net, officeHosts(), lab(255));
    const CliRun run1 = run({"--discover", "198.18.0.255"}, net);
    EXPECT_EQ(run1.status, 1);
    EXPECT_TRUE(run1.out.isEmpty());
    EXPECT_EQ(run1.err.toStdString(),
              "norvex-cli: no node answered the discovery query to 198.18.0.255\n");
    EXPECT_EQ(net.sent().size(), 1u);
}

// 20 hosts answering every request and 10 silent ones behind a link of 600 ms +- 20 % each
// way that keeps order, the same on every run.
ScriptedNetwork& slowLink(ScriptedNetwork& net) {
    net.setLink({600ms, 120ms, true}, 7);
    for (std::uint32_t i = 1; i <= 20; ++i) {
        net.answer(lab(i), {1, 2, 3, 4, 5, 6}, {});
    }
    return net;
}

TEST(SlowLinkRun, DefaultsSayWhichTimeoutWouldHaveWaitedAndItDoes) {
    const QStringList lab30{"198.18.0.1-30"};
    ScriptedNetwork first;
    const CliRun defaults =
        run(QStringList{"--json", "-t", "900", "-r", "5"} + lab30, slowLink(first));
    EXPECT_EQ(defaults.status, 1);
    static const QRegularExpression said(QStringLiteral(
        "^norvex-cli: 20 hosts answered after the deadline \\(-t 900\\), the latest (\\d+) ms "
        "after its first request; -t (\\d+) or -t auto would have waited for them\n$"));
    const QRegularExpressionMatch match = said.match(defaults.err);
    ASSERT_TRUE(match.hasMatch()) << defaults.err.toStdString();
    const QStringList lines = defaults.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 30);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject host = jsonLine(lines[i]);
        EXPECT_EQ(host[u"outcome"].toString(), QStringLiteral("no_reply"));
        EXPECT_TRUE(host[u"rtt_ms"].isNull());
        // The answering hosts' answers, each after its deadline, with their round trip.
        EXPECT_EQ(host[u"late_reply_ms"].isDouble(), i < 20) << i;
        EXPECT_LE(host[u"late_reply_ms"].toDouble(), match.captured(1).toDouble() + 1);
    }

    for (const QString& timeout : {match.captured(2), QStringLiteral("auto")}) {
        SCOPED_TRACE(timeout.toStdString());
        ScriptedNetwork again;
        const CliRun rerun =
            run(QStringList{"--summary", "-t", timeout, "-r", "5"} + lab30, slowLink(again));
        EXPECT_EQ(rerun.out.count(QStringLiteral("(rtt ")), 20) << rerun.out.toStdString();
        EXPECT_TRUE(rerun.err.isEmpty()) << rerun.err.toStdString();
    }
}

std::vector<std::uint32_t> sentTo(const ScriptedNetwork& net) {
    std::vector<std::uint32_t> addresses;
    for (const ScriptedNetwork::Sent& sent : net.sent()) {
        addresses.push_back(sent.address);
    }
    return addresses;
}

QStringList jsonAddresses(const QString& out) {
    QStringList addresses;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        addresses << jsonLine(line)[u"address"].toString();
    }
    return addresses;
}

// Exclusions from the command line and a file, reserved blocks that are no targets among
// them: not one datagram goes to an excluded address, and the count is said.
TEST(ExcludeRun, ExcludedAddressesAreNeverAskedAndCounted) {
    QTemporaryFile reserved;
    ASSERT_TRUE(reserved.open());
    reserved.write("# reserved\n0.0.0.0/8 224.0.0.0/4, 240.0.0.0/4\n198.18.0.12  # a printer\n");
    reserved.flush();
    ScriptedNetwork net;
    wire(net, {{lab(2), {tableOf({entry("HOST02", 0x00, 0x0400)})}}});
    const CliRun excluded =
        run({"--json", "198.18.0.0/28", "--exclude", "198.18.0.3,198.18.0.8-10", "--exclude",
             "198.18.0.0/31", "--exclude-file", reserved.fileName()},
            net);
    EXPECT_EQ(excluded.status, 1);
    EXPECT_EQ(excluded.err, QStringLiteral("norvex-cli: 6 of 14 targets left out by --exclude\n"));
    const std::vector<std::uint32_t> asked{lab(2), lab(4),  lab(5),  lab(6),
                                           lab(7), lab(11), lab(13), lab(14)};
    const std::vector<std::uint32_t> sent = sentTo(net);
    EXPECT_EQ(std::set<std::uint32_t>(sent.begin(), sent.end()),
              std::set<std::uint32_t>(asked.begin(), asked.end()));
    EXPECT_EQ(jsonAddresses(excluded.out).size(), 8);

    ScriptedNetwork none;
    const CliRun everything = run({"198.18.0.1-2", "--exclude", "198.18.0.0/24"}, none);
    EXPECT_EQ(everything.status, 0);
    EXPECT_TRUE(none.sent().empty());
    EXPECT_EQ(everything.err, QStringLiteral("norvex-cli: 2 of 2 targets left out by --exclude\n"));

    const CliRun wrong = run({"198.18.0.1", "--exclude", "198.18.0.300"}, none);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.startsWith(QStringLiteral("norvex-cli: --exclude '198.18.0.300': ")))
        << wrong.err.toStdString();
}

// An interrupted scan (its output cut inside a record, as a kill leaves it) continued with
// --resume: the hosts with an outcome are not asked again, and the whole records of both
// outputs are every target once, with the outcomes of one whole scan.
TEST(ResumeRun, ContinuedScanAsksOnlyWhatIsLeft) {
    const std::map<std::uint32_t, Host> hosts{{lab(3), {tableOf({entry("HOST03", 0x00, 0x0400)})}},
                                              {lab(9), {tableOf({entry("HOST09", 0x00, 0x0400)})}}};
    ScriptedNetwork whole;
    wire(whole, hosts);
    const QStringList targets{"--json", "--order", "random", "--seed", "11", "198.18.0.0/28"};
    const CliRun all = run(targets, whole);
    QStringList lines = all.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 14);

    QTemporaryFile part;
    ASSERT_TRUE(part.open());
    const QStringList done = lines.mid(0, 5);
    part.write((done.join(u'\n') + u'\n' + lines[5].left(40)).toUtf8());
    part.flush();
    ScriptedNetwork rest;
    wire(rest, hosts);
    const CliRun resumed = run(targets + QStringList{"--resume", part.fileName()}, rest);
    EXPECT_TRUE(resumed.err.contains(
        QStringLiteral("norvex-cli: 5 of 14 targets have an outcome in %1, not asked again")
            .arg(part.fileName())))
        << resumed.err.toStdString();
    EXPECT_TRUE(resumed.err.contains(QStringLiteral("line 6: ")));  // the record cut short

    const QStringList earlier = jsonAddresses(done.join(u'\n'));
    const QStringList later = jsonAddresses(resumed.out);
    for (const std::uint32_t address : sentTo(rest)) {
        EXPECT_FALSE(earlier.contains(cli::addressText(address)));
    }
    QStringList both = earlier + later;
    both.sort();
    QStringList expected = jsonAddresses(all.out);
    expected.sort();
    EXPECT_EQ(both, expected);
    QStringList outcomes;
    QStringList expectedOutcomes;
    for (const QString& line : done + resumed.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject host = jsonLine(line);
        outcomes << host[u"address"].toString() + u' ' + host[u"outcome"].toString();
    }
    for (const QString& line : lines) {
        const QJsonObject host = jsonLine(line);
        expectedOutcomes << host[u"address"].toString() + u' ' + host[u"outcome"].toString();
    }
    outcomes.sort();
    expectedOutcomes.sort();
    EXPECT_EQ(outcomes, expectedOutcomes);

    // Killed before it wrote a line: everything is asked.
    QTemporaryFile nothing;
    ASSERT_TRUE(nothing.open());
    ScriptedNetwork again;
    const CliRun fromStart = run(targets + QStringList{"--resume", nothing.fileName()}, again);
    EXPECT_EQ(fromStart.err,
              QStringLiteral("norvex-cli: 0 of 14 targets have an outcome in %1, not asked again\n")
                  .arg(nothing.fileName()));
    EXPECT_EQ(jsonAddresses(fromStart.out).size(), 14);
}

// Only hosts that answered, well or not, are listed, in every form; the rest are counted.
TEST(AnsweredRun, ListsAnsweringAndMalformedHostsAndCountsTheRest) {
    ScriptedNetwork net;
    wire(net, {{lab(1), {tableOf({entry("HOST01", 0x00, 0x0400)})}},
               {lab(2), {nbns_test::cut(tableOf({entry("HOST02", 0x00, 0x0400)}), 20)}}});
    const QStringList targets{"--answered", "198.18.0.1-4"};
    const CliRun summary = run(targets + QStringList{"--summary"}, net);
    EXPECT_EQ(summary.status, 1);
    const QStringList lines = summary.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << summary.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("198.18.0.1 ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("198.18.0.2 ")) &&
                lines[1].contains(u"malformed"));
    const QString counted =
        QStringLiteral("norvex-cli: 2 of 4 hosts not listed, without an answer: 2 no reply\n");
    EXPECT_EQ(summary.err, counted);

    const CliRun table = run(targets, net);
    EXPECT_TRUE(table.out.contains(QStringLiteral("198.18.0.2  malformed")))
        << table.out.toStdString();
    EXPECT_FALSE(table.out.contains(QStringLiteral("198.18.0.3")));
    EXPECT_EQ(table.err, counted);
    const CliRun json = run(targets + QStringList{"--json"}, net);
    EXPECT_EQ(jsonAddresses(json.out), (QStringList{"198.18.0.1", "198.18.0.2"}));
    EXPECT_EQ(jsonAddresses(run({"--json", "198.18.0.1-4"}, net).out).size(), 4);
}

// A name server's answer with every address of the name, in each form; a broadcast
// that nodes answer for names nobody holds reports each of them once, with its MAC.
TEST(LookupRun, ServerAnswerInEachFormAndNodesAnsweringForAnyName) {
    ScriptedNetwork net;
    std::map<std::uint32_t, Host> hosts = officeHosts();
    hosts[lab(10)].registered = {lab(10), lab(110)};
    wire(net, hosts);
    const QStringList lookup{"--lookup", "dc01", "--server", "198.18.0.10"};
    const CliRun json = run(lookup + QStringList{"--json"}, net);
    EXPECT_EQ(json.status, 0) << json.err.toStdString();
    EXPECT_EQ(jsonAddresses(json.out), (QStringList{"198.18.0.10", "198.18.0.110"}));
    const QJsonObject first = jsonLine(json.out.section(u'\n', 0, 0));
    EXPECT_EQ(first[u"name"].toString(), QStringLiteral("DC01"));
    EXPECT_EQ(first[u"type"].toString(), QStringLiteral("UNIQUE"));
    EXPECT_EQ(first[u"answered_by"].toString(), QStringLiteral("198.18.0.10"));
    EXPECT_EQ(run(lookup, net).out,
              QStringLiteral("DC01<00>\n"
                             "  198.18.0.10     UNIQUE B-node  answered by 198.18.0.10\n"
                             "  198.18.0.110    UNIQUE B-node  answered by 198.18.0.10\n"));
    EXPECT_EQ(run(lookup + QStringList{"--csv"}, net).out,
              QStringLiteral("name,suffix,address,type,node_type,flags,answered_by\r\n"
                             "DC01,0,198.18.0.10,UNIQUE,B,0,198.18.0.10\r\n"
                             "DC01,0,198.18.0.110,UNIQUE,B,0,198.18.0.10\r\n"));
    const CliRun nobody = run({"--lookup", "DC01", "--server", "198.18.0.11"}, net);
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(nobody.err,
              QStringLiteral("norvex-cli: nobody holds DC01<00> (asked 198.18.0.11: no reply)\n"));

    ScriptedNetwork broadcast;
    hosts[lab(11)].discoveryAnswers = 2;
    wire(broadcast, hosts, lab(255));
    const CliRun spoofers = run({"--find-spoofers", "198.18.0.255", "--summary"}, broadcast);
    EXPECT_EQ(spoofers.status, 1) << spoofers.err.toStdString();
    const QStringList lines = spoofers.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << spoofers.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("198.18.0.11     -                 ")));
    EXPECT_EQ(lines[0].count(QStringLiteral("<00>")), 3);
    std::set<std::uint32_t> asked;
    for (const std::uint32_t address : sentTo(broadcast)) {
        asked.insert(address);
    }
    EXPECT_EQ(asked, (std::set<std::uint32_t>{lab(255), lab(11)}));  // then its node status
}

// Without --seed the seed chosen is said, and giving it repeats the order.
TEST(RandomOrderRun, ChosenSeedIsSaidAndRepeatsTheOrder) {
    ScriptedNetwork first;
    const CliRun chosen = run({"--json", "--order", "random", "198.18.0.0/26"}, first);
    static const QRegularExpression said(
        QStringLiteral("^norvex-cli: random order with --seed ([0-9]+)\n$"));
    const QRegularExpressionMatch seed = said.match(chosen.err);
    ASSERT_TRUE(seed.hasMatch()) << chosen.err.toStdString();
    ScriptedNetwork again;
    const CliRun repeated =
        run({"--json", "--order", "random", "--seed", seed.captured(1), "198.18.0.0/26"}, again);
    EXPECT_TRUE(repeated.err.isEmpty()) << repeated.err.toStdString();
    EXPECT_EQ(sentTo(again), sentTo(first));
    EXPECT_NE(jsonAddresses(chosen.out),
              jsonAddresses(run({"--json", "198.18.0.0/26"}, again).out));
}

// Unique names that two machines of one scan hold. .5 and .9 both hold WEB<00> and
// WEB<20>, .14 WEB<20> on .5's adapter (the same machine); .6 has a name of its own; .5 and
// .6 both hold LAB<1D> (each its subnet's master browser) and, with every host, the group
// LAB<00>; .10 and .11 are one machine with two addresses; .12 and .13, without a MAC, hold a
// name with control bytes; .7 does not answer.
std::map<std::uint32_t, Host> duplicateHosts() {
    const Bytes machineA{0x00, 0x15, 0x5D, 0, 0, 5};
    const Bytes group = entry("LAB", 0x00, 0x8400);
    const auto withMac = [](std::vector<Bytes> names, const Bytes& mac) {
        return Host(tableOf(names, nbns_test::statistics(mac)));
    };
    const std::vector<Bytes> web{entry("WEB", 0x00, 0x0400), entry("WEB", 0x20, 0x0400), group};
    return {
        {lab(5), withMac({web[0], web[1], group, entry("LAB", 0x1D, 0x0400)}, machineA)},
        {lab(6), withMac({entry("OTHER", 0x00, 0x0400), group, entry("LAB", 0x1D, 0x0400)},
                         {0x00, 0x15, 0x5D, 0, 0, 6})},
        {lab(9), withMac(web, {0x00, 0x15, 0x5D, 0, 0, 9})},
        {lab(10), withMac({entry("TWIN", 0x00, 0x0400), group}, {0x00, 0x15, 0x5D, 0, 0, 10})},
        {lab(11), withMac({entry("TWIN", 0x00, 0x0400), group}, {0x00, 0x15, 0x5D, 0, 0, 10})},
        {lab(12), Host(tableOf({entry("EVIL\x1b[2J", 0x00, 0x0400)}))},
        {lab(13), Host(tableOf({entry("EVIL\x1b[2J", 0x00, 0x0400), group}))},
        // Listed twice by the host itself, which is no second holder.
        {lab(14), withMac({web[1], web[1]}, machineA)},
    };
}

// The JSON line of each host says which of its names hosts written before it hold; the text
// forms name every holder after the last host; CSV and host files stay as they were.
TEST(DuplicateNamesRun, EachPairOnceInJsonEveryHolderInTheTextForms) {
    ScriptedNetwork net;
    wire(net, duplicateHosts());
    const QStringList targets{"198.18.0.5-14"};
    const CliRun json = run(targets + QStringList{"--json"}, net);
    EXPECT_EQ(json.status, 1) << json.err.toStdString();
    const auto webAt = [](int suffix, const char* at) {
        return QStringLiteral(R"({"also_at":["%1"],"name":"WEB","raw_name":)"
                              R"("574542202020202020202020202020","suffix":%2,)"
                              R"("suffix_text":"<%3>"})")
            .arg(QLatin1StringView(at))
            .arg(suffix)
            .arg(suffix, 2, 16, QLatin1Char('0'));
    };
    const std::map<QString, QString> expected{
        {"198.18.0.5", "[]"},
        {"198.18.0.6", "[]"},
        {"198.18.0.7", "absent"},
        {"198.18.0.8", "absent"},
        {"198.18.0.9", u'[' + webAt(0, "198.18.0.5") + u',' + webAt(32, "198.18.0.5") + u']'},
        {"198.18.0.10", "[]"},
        {"198.18.0.11", "[]"},
        {"198.18.0.12", "[]"},
        {"198.18.0.13", R"([{"also_at":["198.18.0.12"],"name":"EVIL\u001b[2J","raw_name":)"
                        R"("4556494C1B5B324A20202020202020","suffix":0,"suffix_text":"<00>"}])"},
        {"198.18.0.14", u'[' + webAt(32, "198.18.0.9") + u']'},
    };
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), std::ssize(expected)) << json.out.toStdString();
    for (const QString& line : lines) {
        const QJsonObject host = jsonLine(line);
        const QString address = host[u"address"].toString();
        const QString duplicates =
            host.contains(u"duplicates")
                ? QString::fromUtf8(
                      QJsonDocument(host[u"duplicates"].toArray()).toJson(QJsonDocument::Compact))
                : QStringLiteral("absent");
        EXPECT_EQ(duplicates.toStdString(), expected.at(address).toStdString())
            << address.toStdString();
    }

    // Read back as an earlier scan: nothing changed, and nothing is left to ask.
    QTemporaryFile previous;
    ASSERT_TRUE(previous.open());
    previous.write(json.out.toUtf8());
    previous.flush();
    const CliRun diff = run(targets + QStringList{"--diff", previous.fileName()}, net);
    EXPECT_EQ(diff.status, 0);
    EXPECT_EQ((diff.out + diff.err).toStdString(), "");
    const CliRun resumed =
        run(targets + QStringList{"--json", "--resume", previous.fileName()}, net);
    EXPECT_EQ(
        resumed.err.toStdString(),
        QStringLiteral("norvex-cli: 10 of 10 targets have an outcome in %1, not asked again\n")
            .arg(previous.fileName())
            .toStdString());

    const QString holders =
        "Duplicate name: EVIL\\x1b[2J<00> is held by 198.18.0.12, 198.18.0.13\n"
        "Duplicate name: WEB<00> is held by 198.18.0.5, 198.18.0.9\n"
        "Duplicate name: WEB<20> is held by 198.18.0.5, 198.18.0.9, 198.18.0.14\n";
    const CliRun table = run(targets, net);
    EXPECT_TRUE(table.out.endsWith(QStringLiteral("\n\n") + holders)) << table.out.toStdString();
    const CliRun summary = run(targets + QStringList{"--summary"}, net);
    EXPECT_TRUE(summary.out.endsWith(u')' + QStringLiteral("\n") + holders))
        << summary.out.toStdString();
    // The file server's mark, in the column after the aliases; no header into a file.
    for (const QString& line : summary.out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("198.18.0.")) && !line.contains(u"(no_reply)")) {
            const QString server = line.split(u' ', Qt::SkipEmptyParts).value(6);
            const bool web = line.contains(QStringLiteral(" WEB ")) ||
                             line.startsWith(QStringLiteral("198.18.0.14 "));
            EXPECT_EQ(server, web ? QStringLiteral("<server>") : QStringLiteral("-"))
                << line.toStdString();
        } else {
            EXPECT_TRUE(line.startsWith(QStringLiteral("Duplicate name: ")) ||
                        line.contains(u"(no_reply)"))
                << line.toStdString();
        }
    }
    for (const QStringList& form : {QStringList{"--csv"}, QStringList{"--hosts"}}) {
        EXPECT_FALSE(run(targets + form, net).out.contains(QStringLiteral("Duplicate")));
    }
}

// Seventy clones of one machine, no MAC reported: a line names the first 64 holders written,
// so that it stays short however many there are; the text line names all of them.
TEST(DuplicateNamesRun, ManyClonesLineListsTheFirstSixtyFour) {
    ScriptedNetwork net;
    std::map<std::uint32_t, Host> hosts;
    QStringList all;
    for (std::uint32_t octet = 1; octet <= 70; ++octet) {
        hosts[lab(octet)] = Host(tableOf({entry("CLONE", 0x00, 0x0400)}));
        all << QStringLiteral("198.18.0.%1").arg(octet);
    }
    wire(net, hosts);
    const QStringList lines =
        run({"--json", "198.18.0.1-70"}, net).out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 70);
    const QJsonArray last = jsonLine(lines.back())[u"duplicates"][0][u"also_at"].toArray();
    ASSERT_EQ(last.size(), 64);
    EXPECT_EQ(last.first().toString(), QStringLiteral("198.18.0.1"));
    EXPECT_EQ(last.last().toString(), QStringLiteral("198.18.0.64"));
    EXPECT_EQ(
        run({"--summary", "198.18.0.1-70"}, net).out.section(u'\n', -2, -2),
        QStringLiteral("Duplicate name: CLONE<00> is held by ") + all.join(QStringLiteral(", ")));
}

// In completion order each pair of holders is still named once, by the later line; the text
// forms list the same holders whatever the order.
TEST(DuplicateNamesRun, RandomOrderNamesEachPairOnce) {
    ScriptedNetwork net;
    wire(net, duplicateHosts());
    const QStringList targets{"198.18.0.5-14", "--order", "random", "--seed", "5"};
    std::multiset<std::string> pairs;
    QStringList order;
    for (const QString& line :
         run(targets + QStringList{"--json"}, net).out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject host = jsonLine(line);
        order << host[u"address"].toString();
        for (const QJsonValue shared : host[u"duplicates"].toArray()) {
            for (const QJsonValue earlier : shared[u"also_at"].toArray()) {
                const QString a = host[u"address"].toString();
                const QString b = earlier.toString();
                pairs.insert((std::min(a, b) + u' ' + std::max(a, b) + u' ' +
                              shared[u"suffix_text"].toString())
                                 .toStdString());
            }
        }
    }
    // This seed writes .13 before .12 and .14 and .9 before .5: later lines name lower addresses.
    ASSERT_LT(order.indexOf(u"198.18.0.13"), order.indexOf(u"198.18.0.12"));
    ASSERT_LT(order.indexOf(u"198.18.0.14"), order.indexOf(u"198.18.0.5"));
    EXPECT_EQ(pairs, (std::multiset<std::string>{
                         "198.18.0.12 198.18.0.13 <00>", "198.18.0.5 198.18.0.9 <00>",
                         "198.18.0.5 198.18.0.9 <20>", "198.18.0.14 198.18.0.9 <20>"}));
    EXPECT_TRUE(
        run(targets, net)
            .out.endsWith(QStringLiteral(
                "Duplicate name: WEB<20> is held by 198.18.0.5, 198.18.0.9, 198.18.0.14\n")));
}

}  // namespace
