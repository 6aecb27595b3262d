// A whole norvex-cli run in-process with its progress line on the same "terminal" as the
// results (one file standing for it): what the user's screen would show.

#include "cli/scan_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>

#include "scan/host_scripts.h"

namespace {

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

}  // namespace
