// `norvex` with options: help, the version and usage errors answer at once, without a
// display and without opening the window, also beside Qt's own options.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct WindowRun {
    int exitCode = -1;
    QString out;
    QString err;
};

WindowRun runWindow(const QStringList& arguments) {
    QProcess process;
    // No display and no platform chosen: what answers here must not need one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QLatin1StringView(name));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NORVEX_PATH), arguments);
    EXPECT_TRUE(process.waitForStarted(5000));
    EXPECT_TRUE(process.waitForFinished(30000)) << "the window opened";
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

struct AnswerCase {
    const char* label;
    QStringList arguments;
    int exitCode;
    const char* out;  // the beginning of standard output
    const char* err;  // all of standard error
};

class WindowOptionsTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(WindowOptionsTest, AnswersWithoutADisplay) {
    const AnswerCase& c = GetParam();
    const WindowRun run = runWindow(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    const QString out = QString::fromUtf8(c.out);
    EXPECT_EQ(run.out.left(out.size()), out);
    EXPECT_EQ(run.out.isEmpty(), out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(run.err, QString::fromUtf8(c.err));
}

const char kVersion[] = "Norvex " NORVEX_VERSION_TEXT "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowOptionsTest,
    ::testing::Values(
        AnswerCase{"Help", {"--help"}, 0, "Usage: norvex [options]\n", ""},
        AnswerCase{"ShortHelp", {"-h"}, 0, "Usage: norvex [options]\n", ""},
        AnswerCase{"Version", {"--version"}, 0, kVersion, ""},
        AnswerCase{"ShortVersion", {"-v"}, 0, kVersion, ""},
        AnswerCase{"VersionAfterQtOptions",
                   {"-platform", "offscreen", "-style=fusion", "-reverse", "--version"},
                   0,
                   kVersion,
                   ""},
        AnswerCase{"VersionAfterX11Options",
                   {"-display", ":7", "-geometry", "640x480", "-name", "x", "--version"},
                   0,
                   kVersion,
                   ""},
        AnswerCase{"HelpBeforeQtOptions", {"--help", "--platform", "offscreen"}, 0, "Usage: ", ""},
        AnswerCase{"UnknownLongOption",
                   {"--bogus"},
                   2,
                   "",
                   "norvex: unknown option '--bogus'\nTry 'norvex --help'.\n"},
        AnswerCase{"UnknownOptionWithValue",
                   {"-platform", "offscreen", "--time=300"},
                   2,
                   "",
                   "norvex: unknown option '--time'\nTry 'norvex --help'.\n"},
        AnswerCase{"UnknownSingleDashWord",
                   {"-bogus"},
                   2,
                   "",
                   "norvex: unknown option '-bogus'\nTry 'norvex --help'.\n"},
        AnswerCase{"QtOptionWithoutItsValue",
                   {"-platform"},
                   2,
                   "",
                   "norvex: missing value after '-platform'\nTry 'norvex --help'.\n"},
        AnswerCase{"Argument",
                   {"192.0.2.10"},
                   2,
                   "",
                   "norvex: unexpected argument '192.0.2.10': the window takes no file or "
                   "address; to ask hosts from the command line, use norvex-cli\n"
                   "Try 'norvex --help'.\n"}),
    [](const auto& row) { return std::string(row.param.label); });

// The help names the program's options and Qt's, so that a user finds -platform and
// -style there as the man page promises.
TEST(WindowOptions, HelpListsOwnAndQtOptions) {
    const WindowRun run = runWindow({QStringLiteral("--help")});
    for (const char* listed : {"-h, --help", "-v, --version", "-platform NAME", "-style STYLE",
                               "-display DISPLAY", "-reverse"}) {
        EXPECT_TRUE(run.out.contains(QLatin1StringView(listed))) << listed << "\n"
                                                                 << run.out.toStdString();
    }
    for (const QString& line : run.out.split(u'\n')) {
        EXPECT_LE(line.size(), 79) << line.toStdString();
    }
}

}  // namespace
