#pragma once

// What norvex-cli does with its read arguments: the scan with its results on standard
// output, or the help, the version or a usage message; and the exit status that says how
// it went.

#include <cstdio>

#include "cli/command_line.h"
#include "inventory/vendor_registry.h"
#include "scan/datagram_socket.h"

namespace cli {

enum ExitCode {
    kAllAnswered = 0,
    kSomeUnanswered = 1,
    kUsage = 2,
    kCannotScan = 3,
    kOutputFailed = 4,  // standard output could not be written
};

struct Console {
    int out;             // results, help and version
    std::FILE* err;      // messages and the progress line
    bool errIsTerminal;  // one that can rewrite a line (canRewriteLine): only then a progress line
};

// What a run takes from the system; tests give their own.
struct Resources {
    DatagramSocket* socket = nullptr;  // null: the system's UDP sockets
    ScanClock* clock = nullptr;        // null: the monotonic clock
    QString ieeeDataDirectory = QString::fromLatin1(kIeeeDataDirectory);
};

int runCommand(const CommandLine& line, const Console& console, const Resources& resources = {});

}  // namespace cli
