// norvex-cli: NetBIOS node status of many hosts at once, for reading or for scripts.

#include <unistd.h>

#include <QCoreApplication>
#include <csignal>

#include "cli/command_line.h"
#include "cli/scan_command.h"
#include "product/application.h"
#include "report/progress_line.h"

int main(int argc, char** argv) {
    // A reader that went away shows as the write's failure, which ends the scan quietly
    // with exit status 4 after the progress line is erased; SIGPIPE would end the program
    // before that.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(norvex::kVersionMajor)
                                                .arg(norvex::kVersionMinor)
                                                .arg(norvex::kVersionRevision));
    return cli::runCommand(cli::parseCommandLine(QCoreApplication::arguments()),
                           {STDOUT_FILENO, stderr, cli::canRewriteLine(STDERR_FILENO)});
}
