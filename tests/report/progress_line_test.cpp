// The progress line on an interrupt: erased before the program ends by the signal, which
// the parent still sees as the cause of the end.

#include "report/progress_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <csignal>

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

}  // namespace
