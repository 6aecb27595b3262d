// norvex-cli: NetBIOS node status of many hosts at once, for reading or for scripts.

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string>

#include "cli/command_line.h"
#include "cli/scan_command.h"
#include "report/progress_line.h"

namespace {

// A standard descriptor the caller closed (`>&-`) would go to the next descriptor the
// program opens: the scan's socket would receive the results and the messages. Each closed
// one is held by /dev/null opened the other way round, so its number stays taken and every
// use of it fails as on a closed descriptor (EBADF).
void holdClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number is fd itself: the ones below are open or held by now.
            static_cast<void>(::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
        }
    }
}

// The user's locale, as a Qt application object sets it: the C library's messages (the
// text of an errno) in the user's language, and in UTF-8, which is how Qt reads them, also
// where the locale's own encoding is another. The scanner has no application object: it
// needs no event loop, and one maps some 1.2 MB more of Qt and GLib at start-up.
void useSystemLocale() {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0) {
        return;
    }
    // "ja_JP.eucJP@euro" becomes "ja_JP.UTF-8".
    const std::string language = std::setlocale(LC_CTYPE, nullptr);
    const std::string utf8 = language.substr(0, language.find_first_of(".@")) + ".UTF-8";
    for (const char* name : {utf8.c_str(), "C.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) != nullptr) {
            return;
        }
    }
}

QStringList programArguments(int argc, char** argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    holdClosedStandardDescriptors();
    // A reader that went away shows as the write's failure, which ends the scan quietly
    // with exit status 4 after the progress line is erased; SIGPIPE would end the program
    // before that.
    std::signal(SIGPIPE, SIG_IGN);
    useSystemLocale();
    return cli::runCommand(cli::parseCommandLine(programArguments(argc, argv)),
                           {STDOUT_FILENO, stderr, cli::canRewriteLine(STDERR_FILENO)});
}
