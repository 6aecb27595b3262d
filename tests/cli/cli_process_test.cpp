// The norvex-cli executable as a script sees it: exit status, standard output and
// standard error, against responders on loopback.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "scan/scripted_responders.h"

namespace {

using cli_test::loopback;
using cli_test::Script;

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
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
            "UnknownOption", {"--colour", "127.0.0.1"}, "norvex-cli: unknown option 'colour'\n"},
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

TEST(CliProcess, VersionComesFromTheProgram) {
    const CliRun run = runCli({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("norvex-cli 1.4.0\n"));
}

TEST(CliProcess, JsonLinesForEveryHostAndExitOneWhenSomeFail) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(71), Script::Answer},
                                                     {loopback(72), Script::Refuse},
                                                     {loopback(73), Script::Silent}};
    const cli_test::ScriptedResponders peers(scripts);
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
    const cli_test::ScriptedResponders peers(scripts);
    const QStringList common{"--port", QString::number(peers.port()), "-f", "-"};
    const QByteArray list = "127.0.0.81\n127.0.0.82 127.0.0.81\n";

    const CliRun summary = runCli(common + QStringList{"--summary"}, list);
    EXPECT_EQ(summary.exitCode, 0);
    EXPECT_EQ(
        summary.out,
        QStringLiteral("127.0.0.81      H81              LAB              -                -      "
                       "            -\n"
                       "127.0.0.82      H82              LAB              -                -      "
                       "            -\n"));

    const CliRun csv = runCli(common + QStringList{"--csv"}, list);
    EXPECT_EQ(csv.exitCode, 0);
    const QStringList rows = csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(
        rows[0].startsWith(QStringLiteral("address,host,outcome,detail,note,computer_name")));
    EXPECT_EQ(
        rows[2],
        QStringLiteral(
            "127.0.0.81,,answered,,,H81,,LAB,,,LAB,<00>,GROUP,Active,B,0x8400,ドメイン名,,,"));

    const CliRun table = runCli(common, list);
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.out.contains(QStringLiteral("127.0.0.82  answered\n")));
    EXPECT_TRUE(table.out.contains(QStringLiteral(
        "  Name                  Type    Status  Node  Use\n"
        "  H82             <00>  UNIQUE  Active  B     ワークステーション・サービス\n")))
        << table.out.toStdString();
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
    const cli_test::ScriptedResponders peers(scripts);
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

// Standard output that cannot take a byte from the start: a pipe whose reader has gone
// (closed before the program starts), or no standard output at all (`>&-`). A write error
// that says which, not a silent end by SIGPIPE nor the error of whatever descriptor took
// the number.
struct UnwritableCase {
    const char* label;
    bool closed;  // no descriptor 1; else a pipe without reader
    QStringList arguments;
    const char* message;
};

class UnwritableOutputTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableOutputTest, SaysWhyAndExitsWithFour) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(65), Script::Answer}};
    const cli_test::ScriptedResponders peers(scripts);
    int out[2];
    int err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    ::close(out[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (GetParam().closed) {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings(QStringLiteral("PORT"), QString::number(peers.port()));
    std::vector<QByteArray> words{NORVEX_CLI_PATH};
    for (const QString& argument : arguments) {
        words.push_back(argument.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    QByteArray message;
    char buffer[256];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, n);
    }
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 4);
    EXPECT_EQ(message, QByteArray(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableOutputTest,
    ::testing::Values(
        UnwritableCase{
            "PipeWithoutReader", false, {"--help"}, "norvex-cli: write error: Broken pipe\n"},
        UnwritableCase{
            "ClosedHelp", true, {"--help"}, "norvex-cli: write error: standard output is closed\n"},
        UnwritableCase{"ClosedVersion",
                       true,
                       {"--version"},
                       "norvex-cli: write error: standard output is closed\n"},
        UnwritableCase{"ClosedJsonScan",
                       true,
                       {"--json", "-t", "300", "-r", "0", "--port", "PORT", "127.0.0.65"},
                       "norvex-cli: write error: standard output is closed\n"}),
    [](const auto& row) { return std::string(row.param.label); });

// A list saved by an editor that starts UTF-8 with a byte order mark.
TEST(CliProcess, ListFileWithByteOrderMarkIsRead) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(66), Script::Answer}};
    const cli_test::ScriptedResponders peers(scripts);
    const CliRun run = runCli({"--summary", "--port", QString::number(peers.port()), "-f", "-"},
                              "\xef\xbb\xbf"
                              "127.0.0.66\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("127.0.0.66      H66 ")))
        << run.out.toStdString();
}

TEST(CliProcess, BusySourcePortCannotScan) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(91), Script::Answer}};
    const cli_test::ScriptedResponders peers(scripts);
    // The responders' own port on 0.0.0.0 is free, but not on 127.0.0.91; binding the
    // wildcard address to a port a responder holds on one address is refused.
    const CliRun run = runCli({"--source-port", QString::number(peers.port()), "--port",
                               QString::number(peers.port()), "127.0.0.91"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot scan: bind to the source port")))
        << run.err.toStdString();
}

}  // namespace
