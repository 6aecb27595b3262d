// The norvex-cli executable as a script sees it: exit status, standard output and
// standard error, against responders on loopback.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <vector>

#include "scan/host_scripts.h"

namespace {

using cli_test::loopback;
using cli_test::Script;

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// lang: the locale of the run (LANG, with LC_ALL, LC_MESSAGES and LANGUAGE unset); ""
// leaves the test's own environment.
CliRun runCli(const QStringList& arguments, const QByteArray& input = {},
              const QString& lang = {}) {
    QProcess process;
    if (!lang.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
            environment.remove(QLatin1StringView(name));
        }
        environment.insert(QStringLiteral("LANG"), lang);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(NORVEX_CLI_PATH), arguments);
    EXPECT_TRUE(process.waitForStarted(5000));
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

struct UsageCase {
    const char* label;
    QStringList arguments;
    const char* message;
    QByteArray input = {};
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, ExitsWithTwoAndSaysWhy) {
    const CliRun run = runCli(GetParam().arguments, GetParam().input);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(QLatin1StringView(GetParam().message))) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::Values(
        UsageCase{"NoTargets", {}, "no targets given"},
        UsageCase{"BadTarget", {"192.0.2.300"}, "'192.0.2.300': octet above 255"},
        UsageCase{
            "UnknownOption", {"--colour", "127.0.0.1"}, "norvex-cli: unknown option '--colour'\n"},
        UsageCase{"TimeoutZero", {"-t", "0", "127.0.0.1"}, "--timeout must be 1 to 60000"},
        UsageCase{"RetriesNotNumber", {"-r", "x", "127.0.0.1"}, "-r takes a count of retries"},
        UsageCase{"RateZero", {"--rate", "0", "127.0.0.1"}, "--rate must be 1 to 1000000"},
        UsageCase{"TwoFormats", {"--json", "--csv", "127.0.0.1"}, "choose one of"},
        UsageCase{"MissingFile", {"-f", "/nonexistent/list"}, "/nonexistent/list: "},
        UsageCase{"BadLineOnStdin", {"-f", "-"}, "-:2: 'nosuch_host'", "127.0.0.1\nnosuch_host\n"},
        UsageCase{"EndlessFile", {"-f", "/dev/zero"}, "/dev/zero:1: line longer than 4096 bytes"},
        UsageCase{"Multicast", {"224.0.0.251"}, "'224.0.0.251': is multicast"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(CliProcess, HelpListsEveryOptionWithExamples) {
    const CliRun run = runCli({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option :
         {"--file", "--timeout", "--retries", "--rate", "--source-port", "--port", "--summary",
          "--json", "--csv", "--quiet", "--version", "Examples:", "Exit status"}) {
        EXPECT_TRUE(run.out.contains(QLatin1StringView(option))) << option;
    }
}

// The whole help, byte for byte: the bash completion reads the options and the names of
// their values from it, and scripts and the manual page quote it.
TEST(CliProcess, HelpIsTheKnownText) {
    QProcess process;
    process.start(QStringLiteral(NORVEX_CLI_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(30000));
    QFile known(QStringLiteral(NORVEX_CLI_HELP_TEXT));
    ASSERT_TRUE(known.open(QIODevice::ReadOnly));
    const QByteArray expected = known.readAll().replace(
        "Usage: norvex-cli ", QByteArrayLiteral("Usage: ") + NORVEX_CLI_PATH + ' ');
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), expected.toStdString());
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(CliProcess, VersionComesFromTheProgram) {
    const CliRun run = runCli({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("norvex-cli 1.4.0\n"));
}

TEST(CliProcess, JsonLinesForEveryHostAndExitOneWhenSomeFail) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(71), Script::Answer},
                                                     {loopback(72), Script::Refuse},
                                                     {loopback(73), Script::Silent}};
    const test_support::LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    const CliRun run = runCli({"--json", "-t", "200", "-r", "0", "--port",
                               QString::number(peers.port()), "127.0.0.71-73"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.isEmpty()) << "no progress line without a terminal";
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    QJsonParseError error{};
    const QJsonObject answered = QJsonDocument::fromJson(lines[0].toUtf8(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(answered[u"address"].toString(), QStringLiteral("127.0.0.71"));
    EXPECT_EQ(answered[u"outcome"].toString(), QStringLiteral("answered"));
    EXPECT_EQ(answered[u"computer_name"].toString(), QStringLiteral("H71"));
    EXPECT_EQ(answered[u"workgroup"].toString(), QStringLiteral("LAB"));
    EXPECT_TRUE(answered[u"mac"].isNull());
    EXPECT_EQ(answered[u"header"][u"authoritative"].toBool(), true);
    EXPECT_EQ(answered[u"record"][u"num_names"].toInt(), 2);
    EXPECT_EQ(answered[u"statistics"][u"session_data_packet_size"].toInt(-1), 0);
    const QJsonArray names = answered[u"names"].toArray();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0][u"name"].toString(), QStringLiteral("H71"));
    EXPECT_EQ(names[0][u"suffix_text"].toString(), QStringLiteral("<00>"));
    EXPECT_EQ(names[1][u"type"].toString(), QStringLiteral("GROUP"));
    EXPECT_EQ(names[1][u"node_type"].toString(), QStringLiteral("B"));
    const QJsonObject refused = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(refused[u"outcome"].toString(), QStringLiteral("refused"));
    EXPECT_TRUE(refused[u"names"].toArray().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(lines[2].toUtf8()).object()[u"outcome"].toString(),
              QStringLiteral("no_reply"));
}

TEST(CliProcess, AllAnsweredExitsZeroInEveryFormat) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(81), Script::Answer},
                                                     {loopback(82), Script::Answer}};
    const test_support::LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    const QStringList common{"--port", QString::number(peers.port()), "-f", "-"};
    const QByteArray list = "127.0.0.81\n127.0.0.82 127.0.0.81\n";

    const CliRun summary = runCli(common + QStringList{"--summary"}, list);
    EXPECT_EQ(summary.exitCode, 0);
    // Each line ends with the round trip this run measured.
    const QRegularExpression roundTrip(QStringLiteral("  \\(rtt [0-9.]+ ms\\)$"),
                                       QRegularExpression::MultilineOption);
    EXPECT_EQ(summary.out.count(roundTrip), 2) << summary.out.toStdString();
    EXPECT_EQ(
        QString(summary.out).remove(roundTrip),
        QStringLiteral("127.0.0.81      H81              LAB              -                -      "
                       "            -                -\n"
                       "127.0.0.82      H82              LAB              -                -      "
                       "            -                -\n"));

    // A name's use in the language of a Japanese user's locale.
    const QString japanese = QStringLiteral("ja_JP.UTF-8");
    const CliRun csv = runCli(common + QStringList{"--csv"}, list, japanese);
    EXPECT_EQ(csv.exitCode, 0);
    const QStringList rows = csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(
        rows[0].startsWith(QStringLiteral("address,host,outcome,detail,note,computer_name")));
    EXPECT_EQ(
        rows[2],
        QStringLiteral(
            "127.0.0.81,,answered,,,H81,,LAB,,,LAB,<00>,GROUP,Active,B,0x8400,ドメイン名,,,"));

    const CliRun table = runCli(common, list, japanese);
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.out.contains(QStringLiteral("127.0.0.82  answered\n")));
    EXPECT_TRUE(table.out.contains(QStringLiteral(
        "  Name                  Type    Status  Node  Use\n"
        "  H82             <00>  UNIQUE  Active  B     ワークステーション・サービス\n")))
        << table.out.toStdString();
}

// Under a locale that is not Japanese the uses are English, in the table, CSV and JSON.
TEST(CliProcess, UsesInEnglishUnderTheCLocale) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(83), Script::Answer}};
    const test_support::LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    const QStringList common{"--port", QString::number(peers.port()), "127.0.0.83"};
    const QString locale = QStringLiteral("C.UTF-8");

    const CliRun table = runCli(common, {}, locale);
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.out.contains(
        QStringLiteral("  H83             <00>  UNIQUE  Active  B     Workstation Service\n"
                       "  LAB             <00>  GROUP   Active  B     Domain Name\n")))
        << table.out.toStdString();

    const CliRun csv = runCli(common + QStringList{"--csv"}, {}, locale);
    EXPECT_TRUE(csv.out.contains(
        QStringLiteral("127.0.0.83,,answered,,,H83,,LAB,,,LAB,<00>,GROUP,Active,B,0x8400,Domain "
                       "Name,,,\r\n")))
        << csv.out.toStdString();

    const CliRun json = runCli(common + QStringList{"--json"}, {}, locale);
    const QJsonArray names =
        QJsonDocument::fromJson(json.out.toUtf8()).object().value(u"names").toArray();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0].toObject().value(u"description").toString(),
              QStringLiteral("Workstation Service"));
    EXPECT_EQ(names[1].toObject().value(u"description").toString(), QStringLiteral("Domain Name"));
}

// Standard output on a full disk: every form, the help and the version end with a message
// and exit status 4 instead of a silent 0.
struct FullDiskCase {
    const char* label;
    QStringList arguments;
    bool scans = true;
};

class FullDiskTest : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskTest, SaysSoAndExitsWithFour) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(61), Script::Answer},
                                                     {loopback(62), Script::Silent}};
    const test_support::LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    const QStringList scan{
        "-t", "300", "-r", "0", "--port", QString::number(peers.port()), "127.0.0.61-62"};
    process.start(QStringLiteral(NORVEX_CLI_PATH),
                  GetParam().arguments + (GetParam().scans ? scan : QStringList()));
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 4);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              QStringLiteral("norvex-cli: write error: No space left on device\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDiskTest,
                         ::testing::Values(FullDiskCase{"Table", {}},
                                           FullDiskCase{"Summary", {"--summary"}},
                                           FullDiskCase{"Json", {"--json"}},
                                           FullDiskCase{"Csv", {"--csv"}},
                                           FullDiskCase{"Help", {"--help"}, false},
                                           FullDiskCase{"Version", {"--version"}, false}),
                         [](const auto& row) { return std::string(row.param.label); });

struct UnwritableRun {
    int status = -1;
    QByteArray err;
};

// Runs norvex-cli with a standard output that cannot take a byte from the start: a pipe
// whose reader has gone (closed before the program starts), or, when `closed`, no
// standard output at all (`>&-`).
UnwritableRun runUnwritable(const QStringList& arguments, bool closed = false) {
    int out[2];
    int err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    ::close(out[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (closed) {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<QByteArray> words = {QByteArray(NORVEX_CLI_PATH)};
    for (const QString& argument : arguments) {
        words.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    UnwritableRun run;
    char buffer[256];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
        run.err.append(buffer, n);
    }
    ::close(err[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A reader that has gone (`norvex-cli ... | head`) has what it wanted: the program ends
// at the failed write, with exit status 4 and without a word, as the standard tools do.
TEST(CliProcess, ClosedPipeEndsQuietly) {
    const UnwritableRun help = runUnwritable({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 4);
    EXPECT_EQ(help.err, QByteArray());

    const test_support::LoopbackPeer peers(
        cli_test::hostBehaviours({{loopback(74), Script::Answer}}));
    const UnwritableRun scan = runUnwritable(
        {QStringLiteral("--port"), QString::number(peers.port()), QStringLiteral("127.0.0.74")});
    EXPECT_EQ(scan.status, 4);
    EXPECT_EQ(scan.err, QByteArray());
}

// No standard output at all (`>&-`): a write error that says so, not the error of whatever
// descriptor took the number.
struct ClosedOutputCase {
    const char* label;
    QStringList arguments;
};

class ClosedOutputTest : public ::testing::TestWithParam<ClosedOutputCase> {};

TEST_P(ClosedOutputTest, SaysStandardOutputIsClosed) {
    const test_support::LoopbackPeer peers(
        cli_test::hostBehaviours({{loopback(65), Script::Answer}}));
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings(QStringLiteral("PORT"), QString::number(peers.port()));
    const UnwritableRun run = runUnwritable(arguments, true);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, QByteArray("norvex-cli: write error: standard output is closed\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedOutputTest,
                         ::testing::Values(ClosedOutputCase{"ClosedHelp", {"--help"}},
                                           ClosedOutputCase{"ClosedVersion", {"--version"}},
                                           ClosedOutputCase{"ClosedJsonScan",
                                                            {"--json", "-t", "300", "-r", "0",
                                                             "--port", "PORT", "127.0.0.65"}}),
                         [](const auto& row) { return std::string(row.param.label); });

// A list saved by an editor that starts UTF-8 with a byte order mark.
TEST(CliProcess, ListFileWithByteOrderMarkIsRead) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(66), Script::Answer}};
    const test_support::LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    const CliRun run = runCli({"--summary", "--port", QString::number(peers.port()), "-f", "-"},
                              "\xef\xbb\xbf"
                              "127.0.0.66\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("127.0.0.66      H66 ")))
        << run.out.toStdString();
}

TEST(CliProcess, BusySourcePortCannotScan) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(91), Script::Answer}};
    const test_support::LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    // The responders' own port on 0.0.0.0 is free, but not on 127.0.0.91; binding the
    // wildcard address to a port a responder holds on one address is refused.
    const CliRun run = runCli({"--source-port", QString::number(peers.port()), "--port",
                               QString::number(peers.port()), "127.0.0.91"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot scan: bind to the source port")))
        << run.err.toStdString();
}

}  // namespace
