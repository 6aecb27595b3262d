#pragma once

// A one-line progress report on a terminal, rewritten in place and erased at the end.

#include <QString>
#include <cstdio>

#include "cli/scan_engine.h"

namespace cli {

// "120/200 done, 97 answered, 410 req/s, 0:03 left".
QString progressText(const ScanCounters& counters);

class ProgressLine {
public:
    explicit ProgressLine(std::FILE* terminal) : terminal_(terminal) {}
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(const ScanCounters& counters);

private:
    std::FILE* terminal_;
    bool shown_ = false;
};

}  // namespace cli
