#include "report/progress_line.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace cli {

namespace {

// Carriage return and erase-line.
constexpr char kErase[] = "\r\033[K";

QString minutesAndSeconds(long long seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString progressText(const ScanCounters& c) {
    QString text =
        QStringLiteral("%1/%2 done, %3 answered").arg(c.done).arg(c.total).arg(c.answered);
    if (c.elapsedSeconds <= 0) {
        return text;
    }
    text +=
        QStringLiteral(", %1 req/s").arg(static_cast<double>(c.sent) / c.elapsedSeconds, 0, 'f', 0);
    if (c.done >= c.total) {
        return text;
    }
    if (c.secondsLeft >= 0) {
        // Rounded up: "0:00 left" only once nothing is left to wait for.
        const auto left = static_cast<long long>(c.secondsLeft + 0.999);
        return text + QStringLiteral(", %1 left").arg(minutesAndSeconds(left));
    }
    if (c.done > 0) {
        const auto left = static_cast<long long>(static_cast<double>(c.total - c.done) *
                                                 c.elapsedSeconds / static_cast<double>(c.done));
        text += QStringLiteral(", %1 left").arg(minutesAndSeconds(left));
    }
    return text;
}

bool canRewriteLine(int fd) {
    const char* term = std::getenv("TERM");
    return ::isatty(fd) == 1 && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

ProgressLine::ProgressLine(std::FILE* terminal) : terminal_(terminal) {}

ProgressLine::~ProgressLine() {
    clear();
}

void ProgressLine::show(const ScanCounters& counters) {
    shown_ = true;
    std::fprintf(terminal_, "%s%s", kErase, progressText(counters).toLocal8Bit().constData());
    std::fflush(terminal_);
}

void ProgressLine::clear() {
    if (std::exchange(shown_, false)) {
        std::fputs(kErase, terminal_);
        std::fflush(terminal_);
    }
}

}  // namespace cli
