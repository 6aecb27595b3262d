// The terminals the progress line is drawn on. (Its erasing on Ctrl-C is the stopped
// scan's: tests/cli/scan_command_test.cpp.)

#include "report/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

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
