#pragma once

// A one-line progress report on a terminal, rewritten in place, taken away before a result
// line is written to the same terminal, and erased at the end (also of a scan that Ctrl-C
// stopped: stop_signals.h).

#include <QString>
#include <cstdio>

#include "scan/scan_engine.h"

namespace cli {

// "120/200 done, 97 answered, 410 req/s, 0:03 left". The time left is the engine's bound
// when it gives one (it knows how long the requests under way may still wait), else an
// extrapolation from the hosts done so far.
QString progressText(const ScanCounters& counters);

// A terminal that can rewrite a line in place: fd is a terminal and TERM names one that
// knows erase-line (not unset, empty or "dumb", where the control would show as text).
bool canRewriteLine(int fd);

class ProgressLine {
public:
    explicit ProgressLine(std::FILE* terminal);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(const ScanCounters& counters);
    // Erases the line if it is shown; the next show() draws it again.
    void clear();

private:
    std::FILE* terminal_;
    bool shown_ = false;
};

}  // namespace cli
