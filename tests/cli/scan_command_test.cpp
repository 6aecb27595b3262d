// A whole norvex-cli run in-process with its progress line on the same "terminal" as the
// results (one file standing for it): what the user's screen would show.

#include "cli/scan_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>

#include "scan/host_scripts.h"
#include "scan/scripted_network.h"

namespace {

using namespace std::chrono_literals;
using cli_test::loopback;
using cli_test::Script;

TEST(ScanCommand, ProgressLineIsErasedBeforeResultsAndNeverClaimsNothingIsLeft) {
    // 30 hosts answer at once; the last stays silent through its whole wait.
    std::map<std::uint32_t, Script> scripts;
    for (std::uint32_t octet = 101; octet <= 130; ++octet) {
        scripts.emplace(loopback(octet), Script::Answer);
    }
    scripts.emplace(loopback(131), Script::Silent);
    const test_support::LoopbackPeer peers(cli_test::hostBehaviours(scripts));

    QTemporaryFile screen;
    ASSERT_TRUE(screen.open());
    std::FILE* err = ::fdopen(::dup(screen.handle()), "w");
    ASSERT_NE(err, nullptr);
    const cli::CommandLine line =
        cli::parseCommandLine({"norvex-cli", "--summary", "-t", "2000", "-r", "0", "--port",
                               QString::number(peers.port()), "127.0.0.101-131"});
    ASSERT_EQ(line.action, cli::CommandLine::Action::Scan) << line.text.toStdString();
    const int status = cli::runCommand(line, {screen.handle(), err, true});
    std::fclose(err);
    EXPECT_EQ(status, cli::kSomeUnanswered);

    QFile back(screen.fileName());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QString shown = QString::fromUtf8(back.readAll());
    static const QRegularExpression progress(
        QStringLiteral("\r\033\\[K(\\d+)/(\\d+) done[^\r\n]*"));
    int lines = 0;
    for (auto it = progress.globalMatch(shown); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        ++lines;
        const qsizetype after = match.capturedEnd();
        ASSERT_LT(after, shown.size());
        EXPECT_EQ(shown[after], u'\r') << "text written after the progress line without erasing "
                                          "it: "
                                       << match.captured().toStdString();
        if (match.captured(1) != match.captured(2)) {
            EXPECT_FALSE(match.captured().contains(QStringLiteral("0:00 left")))
                << "the silent host still had its wait ahead: " << match.captured().toStdString();
        }
    }
    EXPECT_GT(lines, 0) << "a progress line during a two-second wait";
    EXPECT_TRUE(shown.contains(QStringLiteral("127.0.0.131     (no_reply)\n")))
        << shown.toStdString();
}

TEST(ScanCommand, InterruptedScanWritesEveryHostAskedAndErasesItsProgressLine) {
    // 40 hosts on a scripted network, 10 requests a second; Ctrl-C as host 12's goes. The
    // hosts asked keep their wait (1 s, which host 7 spends silent); their records, held
    // in the buffer for a file, all reach it whole, and the progress line is gone.
    cli_test::ScriptedNetwork net;
    constexpr std::uint32_t first = 0xC0000201u;  // 192.0.2.1, scripted
    net.onSent = [](cli_test::ScriptedNetwork&, const cli_test::ScriptedNetwork::Sent& sent) {
        if (sent.address == first + 11) {
            std::raise(SIGINT);
        }
    };
    for (std::uint32_t i = 0; i < 40; ++i) {
        if (i != 6) {
            net.answer(first + i, {1}, 5ms);
        }
    }
    QTemporaryFile results;
    QTemporaryFile screen;
    ASSERT_TRUE(results.open() && screen.open());
    std::FILE* err = ::fdopen(::dup(screen.handle()), "w");
    ASSERT_NE(err, nullptr);
    const cli::CommandLine line = cli::parseCommandLine(
        {"norvex-cli", "--json", "-t", "1000", "-r", "0", "--rate", "10", "192.0.2.1-40"});
    ASSERT_EQ(line.action, cli::CommandLine::Action::Scan) << line.text.toStdString();
    const cli::Resources resources{&net, &net};
    const int status = cli::runCommand(line, {results.handle(), err, true}, resources);
    std::fclose(err);
    EXPECT_EQ(status, 128 + SIGINT);
    EXPECT_EQ(net.sent().size(), 12u);

    QFile written(results.fileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> records = written.readAll().split('\n');
    ASSERT_EQ(records.size(), 13);  // and nothing after the last line's end
    EXPECT_TRUE(records.back().isEmpty());
    for (int i = 0; i < 12; ++i) {
        const QJsonObject host = QJsonDocument::fromJson(records[i]).object();
        EXPECT_EQ(host.value("address").toString(),
                  cli::addressText(first + static_cast<std::uint32_t>(i)));
        EXPECT_EQ(host.value("outcome").toString(), i == 6 ? "no_reply" : "answered");
    }
    QFile back(screen.fileName());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QByteArray shown = back.readAll();
    EXPECT_TRUE(shown.contains(" done, ")) << "a progress line during the scan";
    EXPECT_TRUE(shown.endsWith("\r\033[K")) << shown.toStdString();
}

}  // namespace
