// norvex-cli: NetBIOS node status of many hosts at once, for reading or for scripts.

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <csignal>

#include "cli/command_line.h"
#include "cli/scan_command.h"
#include "product/application.h"
#include "report/progress_line.h"

namespace {

// A standard descriptor the caller closed (`>&-`) would go to the next descriptor the
// program opens: Qt's event descriptor or the scan's socket would receive the results and
// the messages. Each closed one is held by /dev/null opened the other way round, so its
// number stays taken and every use of it fails as on a closed descriptor (EBADF).
void holdClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number is fd itself: the ones below are open or held by now.
            static_cast<void>(::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    holdClosedStandardDescriptors();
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
