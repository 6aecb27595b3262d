// norvex-cli: NetBIOS node status of many hosts at once, for reading or for scripts.

#include <unistd.h>

#include <QCoreApplication>
#include <csignal>

#include "cli/command_line.h"
#include "cli/scan_command.h"
#include "product/application.h"

int main(int argc, char** argv) {
    // A reader that went away is a write error like any other: said, and exit status 4,
    // not a silent end by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(norvex::kVersionMajor)
                                                .arg(norvex::kVersionMinor)
                                                .arg(norvex::kVersionRevision));
    return cli::runCommand(cli::parseCommandLine(QCoreApplication::arguments()),
                           {STDOUT_FILENO, stderr, ::isatty(STDERR_FILENO) == 1});
}
