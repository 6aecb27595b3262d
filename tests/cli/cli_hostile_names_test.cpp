// Names a host chooses to do harm, through the real norvex-cli on loopback, in every
// output form: what reaches a terminal (read from a pseudo-terminal, as a terminal
// receives it), what a spreadsheet gets as a cell's start, and what a resolver reads from
// the hosts file written.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>

#include "support/loopback_peer.h"
#include "support/nbns_datagram.h"

namespace {

using nbns_test::Bytes;
using test_support::loopback;

struct Hostile {
    const char* label;
    QByteArray bytes;   // the name as sent, padded with spaces to 15 unless 15 long
    const char* shown;  // as the table, --summary, CSV and the comments show it (UTF-8)
};

// Read in UTF-8 (--codepage utf-8), so that C1 controls and the controls of text direction
// can be sent as their characters.
const Hostile kHostile[] = {
    {"newline", QByteArray("EVIL\nHOST"), "EVIL\\x0aHOST"},
    {"colour", QByteArray("\x1b[31mRED\x1b[0m"), "\\x1b[31mRED\\x1b[0m"},
    {"window_title", QByteArray("\x1b]0;pwned\x07"), "\\x1b]0;pwned\\x07"},
    {"nul_padding", QByteArray("PC1\0\0\0\0\0\0\0\0\0\0\0\0", 15), "PC1"},
    {"nul_inside", QByteArray("A\0B", 3), "A\\x00B"},
    {"delete", QByteArray("DEL\x7f"), "DEL\\x7f"},
    {"c1_csi",
     QByteArray("\xc2\x9b"
                "31mX"),
     "\\x9b31mX"},
    {"right_to_left",
     QByteArray("\xe2\x80\xae"
                "TXT"),
     "\\u{202e}TXT"},
    {"isolates",
     QByteArray("A\xe2\x81\xa6"
                "B\xe2\x81\xa9"),
     "A\\u{2066}B\\u{2069}"},
    {"arabic_mark",
     QByteArray("\xd8\x9c"
                "X"),
     "\\u{061c}X"},
    {"tab_first", QByteArray("\tTAB"), "\\x09TAB"},
    {"backslash", QByteArray("back\\slash"), "back\\\\slash"},
    {"formula_sum", QByteArray("=1+2"), "=1+2"},
    {"formula_plus", QByteArray("+SUM(A1)"), "+SUM(A1)"},
    {"formula_at", QByteArray("@cmd"), "@cmd"},
    {"formula_minus", QByteArray("-2+3"), "-2+3"},
    {"formula_dde", QByteArray("=cmd|x"), "=cmd|x"},
    {"digits", QByteArray("12345"), "12345"},
    {"ipv4", QByteArray("10.1.2.3"), "10.1.2.3"},
    {"ipv6", QByteArray("fe80::1"), "fe80::1"},
    {"leading_hyphen", QByteArray("-leading"), "-leading"},
    {"empty_label", QByteArray("a..b"), "a..b"},
    {"domain_name", QByteArray("MAIL.CORP"), "MAIL.CORP"},
    {"good", QByteArray("GOOD-NAME"), "GOOD-NAME"},
    // The bytes cp1252 leaves undefined, which its converter reads as C1 controls; no UTF-8.
    {"cp1252_holes", QByteArray("C\x81\x8d\x8f\x90\x9d"), "C\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
};
constexpr std::size_t kCount = std::size(kHostile);

// 127.0.0.109 answers with the computer name SAFE and every hostile name as an alias, and
// a formula as its user; 127.0.0.110 + i with hostile name i as computer name and workgroup.
constexpr std::uint32_t kAliasHost = 109;
constexpr std::uint32_t kFirstHost = 110;

Bytes nameEntry(const QByteArray& name, std::uint8_t suffix, std::uint16_t flags) {
    return nbns_test::entry({name.constData(), static_cast<std::size_t>(name.size())}, suffix,
                            flags);
}

std::vector<Bytes> entriesOf(std::uint32_t lastOctet) {
    if (lastOctet == kAliasHost) {
        std::vector<Bytes> entries{nameEntry("SAFE", 0x00, 0x0400)};
        for (const Hostile& h : kHostile) {
            entries.push_back(nameEntry(h.bytes, 0x00, 0x0400));
        }
        entries.push_back(nameEntry("=HYPERLINK(x)", 0x03, 0x0400));
        return entries;
    }
    const QByteArray& name = kHostile[lastOctet - kFirstHost].bytes;
    return {nameEntry(name, 0x00, 0x0400), nameEntry(name, 0x00, 0x8400)};
}

std::map<std::uint32_t, test_support::Behaviour> hostileHosts() {
    std::map<std::uint32_t, test_support::Behaviour> hosts;
    for (std::uint32_t octet = kAliasHost; octet < kFirstHost + kCount; ++octet) {
        hosts.emplace(loopback(octet), [octet](const test_support::Request& request, int) {
            const auto id = static_cast<std::uint16_t>((request.bytes[0] << 8) | request.bytes[1]);
            return std::vector<test_support::Reply>{{nbns_test::answer(
                {.transactionId = id}, entriesOf(octet), nbns_test::statistics())}};
        });
    }
    return hosts;
}

const QString kTargets = QStringLiteral("127.0.0.109-%1").arg(kFirstHost + kCount - 1);

QStringList scanArguments(const test_support::LoopbackPeer& peer) {
    return {"--port",     QString::number(peer.port()),
            "-t",         "2000",
            "-r",         "1",
            "--codepage", "utf-8",
            "-q",         kTargets};
}

// What a terminal receives from the program run on it: standard output and standard error
// both, as the pseudo-terminal's line discipline passes them on.
QByteArray onTerminal(const QStringList& arguments) {
    std::vector<QByteArray> words{QByteArray(NORVEX_CLI_PATH)};
    for (const QString& argument : arguments) {
        words.push_back(argument.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    QByteArray received;
    char buffer[4096];
    // Read until the program has gone and its terminal is closed (EIO on Linux).
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        received.append(buffer, n);
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return received;
}

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CliRun runCli(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(NORVEX_CLI_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The characters a terminal or a viewer acts on: every C0 control but the line ends the
// terminal's own output processing makes, DEL, the C1 controls, the controls of text
// direction; and a byte that is not UTF-8. "" when none is there.
std::string actingCharacters(const QByteArray& bytes, bool keepTabs = false) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return "bytes that are not UTF-8";
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool acting = (u < 0x20 && u != u'\n' && u != u'\r' && !(keepTabs && u == u'\t')) ||
                            (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
                            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (acting) {
            return QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0')).toStdString();
        }
    }
    return {};
}

class HostileNames : public ::testing::Test {
protected:
    test_support::LoopbackPeer peer_{hostileHosts()};
};

// The table and the summary on a terminal: every name shown escaped, the padding gone.
TEST_F(HostileNames, TableAndSummaryOnATerminalActOnNothing) {
    for (const QStringList& form :
         {QStringList{}, QStringList{"--summary"}, QStringList{"--summary", "--dump"}}) {
        const QByteArray screen = onTerminal(scanArguments(peer_) + form);
        SCOPED_TRACE(form.join(u' ').toStdString());
        EXPECT_EQ(actingCharacters(screen), "");
        for (const Hostile& h : kHostile) {
            EXPECT_TRUE(screen.contains(h.shown)) << h.label << "\n" << screen.toStdString();
        }
        EXPECT_FALSE(screen.contains("PC1\\x00")) << "NUL padding is no part of the name";
        // .109 holds every hostile name as an alias, each host after it one of them.
        EXPECT_TRUE(screen.contains(
            "Duplicate name: EVIL\\x0aHOST<00> is held by 127.0.0.109, 127.0.0.110\r\n"))
            << screen.toStdString();
    }
    QStringList cp1252 = scanArguments(peer_);
    cp1252[cp1252.indexOf(QStringLiteral("utf-8"))] = QStringLiteral("cp1252");
    const QByteArray western = onTerminal(cp1252);
    EXPECT_EQ(actingCharacters(western), "");
    EXPECT_TRUE(western.contains("C\\x81\\x8d\\x8f\\x90\\x9d")) << western.toStdString();
    const QByteArray table = onTerminal(scanArguments(peer_));
    EXPECT_TRUE(table.contains("  Computer name: EVIL\\x0aHOST   Workgroup: EVIL\\x0aHOST"));
    EXPECT_TRUE(table.contains("  PC1             <00>  UNIQUE"));
    const QByteArray summary = onTerminal(scanArguments(peer_) + QStringList{"--summary"});
    EXPECT_TRUE(summary.contains("127.0.0.113     PC1              PC1              -"));
}

// On a terminal --summary starts with a line naming its columns, each word over its column;
// into a pipe, where scripts read the columns, there is none.
TEST_F(HostileNames, SummaryHeaderOnlyOnATerminalOverItsColumns) {
    const QStringList summary = scanArguments(peer_) + QStringList{"--summary"};
    const QStringList screen = QString::fromUtf8(onTerminal(summary)).split(QStringLiteral("\r\n"));
    ASSERT_GE(screen.size(), 2);
    const QString& header = screen[0];
    EXPECT_EQ(header.toStdString(),
              "Address         Computer name    Workgroup        User             MAC          "
              "      Aliases          Server");
    const auto good = std::find_if(screen.begin(), screen.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("127.0.0.133 "));  // GOOD-NAME, no wide column
    });
    ASSERT_NE(good, screen.end());
    std::vector<qsizetype> columns;  // where a word follows at least two spaces
    for (qsizetype i = 2; i < header.size(); ++i) {
        if (header[i - 2] == u' ' && header[i - 1] == u' ' && header[i] != u' ') {
            columns.push_back(i);
            EXPECT_TRUE(i < good->size() && (*good)[i - 1] == u' ' && (*good)[i] != u' ')
                << "column " << i << "\n"
                << good->toStdString();
        }
    }
    EXPECT_EQ(columns.size(), 6u);
    EXPECT_TRUE(runCli(summary).out.startsWith("127.0.0.109 "));
}

// JSON holds the characters themselves, escaped as JSON, with DEL, C1 and the direction
// controls escaped too; raw_name the bytes; no padding.
TEST_F(HostileNames, JsonKeepsTheCharactersEscaped) {
    const CliRun run = runCli(scanArguments(peer_) + QStringList{"--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(actingCharacters(run.out), "");
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(kCount + 2)) << "a line a host and the end";
    for (std::size_t i = 0; i < kCount; ++i) {
        const Hostile& h = kHostile[i];
        const QJsonObject host =
            QJsonDocument::fromJson(lines[static_cast<qsizetype>(i + 1)]).object();
        QByteArray name = h.bytes;
        while (name.endsWith('\0')) {
            name.chop(1);
        }
        EXPECT_EQ(host[u"computer_name"].toString(), QString::fromUtf8(name)) << h.label;
        EXPECT_EQ(host[u"workgroup"].toString(), QString::fromUtf8(name)) << h.label;
        const QJsonObject first = host[u"names"].toArray().first().toObject();
        Bytes padded(h.bytes.begin(), h.bytes.end());
        padded.resize(15, ' ');
        EXPECT_EQ(
            first[u"raw_name"].toString(),
            QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(padded.data()), 15).toHex().toUpper()))
            << h.label;
        EXPECT_FALSE(first[u"name_text"].toString().contains(QChar(u'\n'))) << h.label;
    }
    EXPECT_TRUE(lines[0].contains(R"("\u001b[31mRED\u001b[0m")"));
    EXPECT_TRUE(lines[0].contains(R"("\u202eTXT")"));
    EXPECT_TRUE(lines[0].contains(R"("DEL\u007f")"));
    EXPECT_TRUE(lines[0].contains(R"("\u009b31mX")"));
}

// A minimal RFC 4180 reader: rows of cells.
std::vector<QStringList> csvRows(const QString& text) {
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << cell;
            cell.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    return rows;
}

// No cell starts a formula, unless --csv-raw says the reader takes CSV as data; no cell
// holds a character that acts on a terminal either way.
TEST_F(HostileNames, CsvCellsStartNoFormula) {
    const CliRun guarded = runCli(scanArguments(peer_) + QStringList{"--csv"});
    const CliRun raw = runCli(scanArguments(peer_) + QStringList{"--csv", "--csv-raw"});
    for (const CliRun* run : {&guarded, &raw}) {
        EXPECT_EQ(run->exitCode, 0) << run->err.toStdString();
        EXPECT_EQ(actingCharacters(run->out), "");
    }
    QStringList guardedCells;
    for (const QStringList& row : csvRows(QString::fromUtf8(guarded.out))) {
        for (const QString& cell : row) {
            EXPECT_FALSE(!cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()))
                << cell.toStdString();
            guardedCells << cell;
        }
    }
    QStringList rawCells;
    for (const QStringList& row : csvRows(QString::fromUtf8(raw.out))) {
        rawCells << row;
    }
    for (const char* formula : {"=1+2", "+SUM(A1)", "@cmd", "-2+3", "=cmd|x", "=HYPERLINK(x)"}) {
        EXPECT_TRUE(guardedCells.contains(u'\'' + QString::fromLatin1(formula))) << formula;
        EXPECT_TRUE(rawCells.contains(QString::fromLatin1(formula))) << formula;
    }
    EXPECT_TRUE(guardedCells.contains(QStringLiteral("EVIL\\x0aHOST")));
    EXPECT_TRUE(guardedCells.contains(QStringLiteral("PC1")));
}

QStringList entryLines(const QByteArray& output) {
    QStringList lines;
    for (const QString& line : QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u'#')) {
            lines << line;
        }
    }
    return lines;
}

// Every name line holds names the file can hold; every other name is a comment with the
// name escaped; a name an earlier address gave is a comment at the later one.
TEST_F(HostileNames, HostFilesHoldOnlyNamesTheyCanHold) {
    const CliRun hosts = runCli(scanArguments(peer_) + QStringList{"--hosts"});
    const CliRun lmhosts = runCli(scanArguments(peer_) + QStringList{"--lmhosts"});
    for (const CliRun* run : {&hosts, &lmhosts}) {
        EXPECT_EQ(run->exitCode, 0) << run->err.toStdString();
        EXPECT_EQ(actingCharacters(run->out, true), "");
    }
    const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?$"));
    const QRegularExpression netbiosName(
        QStringLiteral("^[A-Za-z0-9!$%&'()@^_{}~][A-Za-z0-9!$%&'()@^_{}~-]*$"));
    const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (const QString& line : entryLines(hosts.out)) {
        const QStringList fields = line.split(u'\t');
        for (qsizetype i = 1; i < fields.size(); ++i) {
            EXPECT_TRUE(hostName.match(fields[i]).hasMatch() && !digits.match(fields[i]).hasMatch())
                << line.toStdString();
        }
    }
    for (const QString& line : entryLines(lmhosts.out)) {
        const QStringList fields = line.split(u'\t');
        ASSERT_GE(fields.size(), 3) << line.toStdString();
        EXPECT_TRUE(netbiosName.match(fields[1]).hasMatch() && !digits.match(fields[1]).hasMatch())
            << line.toStdString();
    }
    EXPECT_EQ(entryLines(hosts.out),
              (QStringList{QStringLiteral("127.0.0.109\tSAFE\tPC1\tGOOD-NAME")}));
    EXPECT_EQ(entryLines(lmhosts.out),
              (QStringList{QStringLiteral("127.0.0.109\tSAFE\t#PRE"),
                           QStringLiteral("127.0.0.109\tPC1\t#PRE"),
                           QStringLiteral("127.0.0.109\t@cmd\t#PRE"),
                           QStringLiteral("127.0.0.109\tGOOD-NAME\t#PRE")}));
    const QString comments = QString::fromUtf8(hosts.out + lmhosts.out);
    EXPECT_TRUE(comments.contains(
        QStringLiteral("# 127.0.0.110 \"EVIL\\x0aHOST\" left out: holds a control byte\n")));
    EXPECT_TRUE(comments.contains(
        QStringLiteral("# 127.0.0.133 \"GOOD-NAME\" left out: already given for 127.0.0.109\n")));
    EXPECT_TRUE(comments.contains(QStringLiteral("# 127.0.0.127 \"12345\" left out: all digits")));
}

// The resolver's own reading of the hosts file written: in a mount namespace of this test
// alone, the file is bound over /etc/hosts and getent asks the files source for names.
TEST_F(HostileNames, ResolverFindsOnlyTheNamesGiven) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root for a mount namespace (unshare --mount)";
    }
    const CliRun hosts = runCli(scanArguments(peer_) + QStringList{"--hosts"});
    ASSERT_EQ(hosts.exitCode, 0);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("hosts")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("127.0.0.1\tlocalhost\n" + hosts.out);
    file.close();
    const auto resolve = [&file](const QString& name) {
        QProcess getent;
        getent.start(QStringLiteral("unshare"),
                     {"--mount", "sh", "-c",
                      "mount --bind \"$1\" /etc/hosts && exec getent hosts -s files \"$2\"", "sh",
                      file.fileName(), name});
        EXPECT_TRUE(getent.waitForFinished(10000));
        return QString::fromUtf8(getent.readAllStandardOutput()).simplified();
    };
    EXPECT_EQ(resolve(QStringLiteral("localhost")), QStringLiteral("127.0.0.1 localhost"))
        << "the bound file is the one read";
    EXPECT_EQ(resolve(QStringLiteral("good-name")),
              QStringLiteral("127.0.0.109 SAFE PC1 GOOD-NAME"));
    EXPECT_EQ(resolve(QStringLiteral("pc1")), QStringLiteral("127.0.0.109 SAFE PC1 GOOD-NAME"));
    for (const char* name : {"EVIL.HOST", "EVIL", "HOST", "mail.corp", "a..b", "-leading",
                             "fe80::1", "=1+2", "TXT", "RED"}) {
        EXPECT_EQ(resolve(QString::fromLatin1(name)), QString()) << name;
    }
}

// --diff shows an earlier file's strings escaped, also those with an escape sequence that
// would colour the terminal and set its title; --diff --json escapes them as JSON does.
TEST_F(HostileNames, DiffShowsTheEarlierFileEscaped) {
    QTemporaryDir dir;
    QFile earlier(dir.filePath(QStringLiteral("last.jsonl")));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write(
        R"({"address":"127.0.0.109","outcome":"answered","computer_name":"\u001b[31mEVIL\u001b]0;pwned\u0007","workgroup":"\u202eWG","names":[{"name":"\u009bX","raw_name":"9B5820202020202020202020202020","suffix":0,"group":false,"state":"Registered"}]})"
        "\n");
    earlier.close();
    const QStringList diff = scanArguments(peer_) + QStringList{"--diff", earlier.fileName()};
    const QByteArray screen = onTerminal(diff);
    EXPECT_EQ(actingCharacters(screen), "");
    EXPECT_TRUE(screen.contains("computer name \\x1b[31mEVIL\\x1b]0;pwned\\x07 -> SAFE"))
        << screen.toStdString();
    EXPECT_TRUE(screen.contains("workgroup \\u{202e}WG -> (none)")) << screen.toStdString();
    EXPECT_TRUE(screen.contains("name removed \\x9bX<00> UNIQUE")) << screen.toStdString();
    const CliRun json = runCli(diff + QStringList{"--json"});
    EXPECT_EQ(json.exitCode, 1) << json.err.toStdString();
    EXPECT_EQ(actingCharacters(json.out), "");
    EXPECT_TRUE(json.out.contains(R"("\u202eWG")")) << json.out.toStdString();
}

// With --dump, standard error is where the asked-for output goes: when it cannot be
// written, the scan says so by its exit status.
TEST_F(HostileNames, DumpIntoAFullStandardErrorExitsWithFour) {
    QProcess process;
    process.setStandardErrorFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(NORVEX_CLI_PATH),
                  scanArguments(peer_) + QStringList{"--summary", "--dump"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 4);
    const CliRun without = runCli(scanArguments(peer_) + QStringList{"--summary"});
    EXPECT_EQ(without.exitCode, 0) << "the same scan without --dump";
}

}  // namespace
