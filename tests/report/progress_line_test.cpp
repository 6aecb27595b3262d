// The progress line on an interrupt: erased before the program ends by the signal, which
// the parent still sees as the cause of the end; and the terminals it is drawn on.

#include "report/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

class ProgressLineSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(ProgressLineSignalTest, ErasesTheLineAndEndsByTheSignal) {
    int screen[2];
    ASSERT_EQ(::pipe(screen), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(screen[0]);
        std::FILE* terminal = ::fdopen(screen[1], "w");
        cli::ProgressLine line(terminal);
        cli::ScanCounters counters;
        counters.total = 20;
        counters.done = 3;
        line.show(counters);
        std::raise(GetParam());
        ::_exit(0);  // not reached: the signal ends the process
    }
    ::close(screen[1]);
    QByteArray shown;
    char buffer[256];
    for (ssize_t n; (n = ::read(screen[0], buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, n);
    }
    ::close(screen[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(shown, QByteArray("\r\033[K3/20 done, 0 answered\r\033[K"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgressLineSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& row) {
                             return std::string(row.param == SIGINT ? "Interrupt" : "Terminate");
                         });

// Where the progress line may rewrite itself: on a terminal that knows erase-line. A dumb
// terminal (an editor's shell buffer) would show the control as text.
struct RewriteCase {
    const char* label;
    const char* term;  // nullptr: unset
    bool terminal;     // a pseudo-terminal, else a pipe
    bool rewrites;
};

class CanRewriteLineTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(CanRewriteLineTest, ByTerminalAndItsType) {
    const RewriteCase& c = GetParam();
    int fd = -1;
    int other = -1;
    if (c.terminal) {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
    } else {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        fd = ends[1];
        other = ends[0];
    }
    const char* saved = std::getenv("TERM");
    const std::string previous = saved != nullptr ? saved : "";
    if (c.term != nullptr) {
        ::setenv("TERM", c.term, 1);
    } else {
        ::unsetenv("TERM");
    }
    EXPECT_EQ(cli::canRewriteLine(fd), c.rewrites);
    if (saved != nullptr) {
        ::setenv("TERM", previous.c_str(), 1);
    } else {
        ::unsetenv("TERM");
    }
    ::close(fd);
    if (other >= 0) {
        ::close(other);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CanRewriteLineTest,
                         ::testing::Values(RewriteCase{"Xterm", "xterm-256color", true, true},
                                           RewriteCase{"Linux", "linux", true, true},
                                           RewriteCase{"Dumb", "dumb", true, false},
                                           RewriteCase{"Empty", "", true, false},
                                           RewriteCase{"Unset", nullptr, true, false},
                                           RewriteCase{"Pipe", "xterm", false, false}),
                         [](const auto& row) { return std::string(row.param.label); });

}  // namespace
