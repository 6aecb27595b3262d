#include "cli/progress_line.h"

namespace cli {

QString progressText(const ScanCounters& c) {
    QString text =
        QStringLiteral("%1/%2 done, %3 answered").arg(c.done).arg(c.total).arg(c.answered);
    if (c.elapsedSeconds <= 0) {
        return text;
    }
    text +=
        QStringLiteral(", %1 req/s").arg(static_cast<double>(c.sent) / c.elapsedSeconds, 0, 'f', 0);
    if (c.done > 0 && c.done < c.total) {
        const auto left = static_cast<long long>(static_cast<double>(c.total - c.done) *
                                                 c.elapsedSeconds / static_cast<double>(c.done));
        text +=
            QStringLiteral(", %1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

void ProgressLine::show(const ScanCounters& counters) {
    // Carriage return and erase-line: the next report overwrites this one.
    std::fprintf(terminal_, "\r\033[K%s", progressText(counters).toLocal8Bit().constData());
    std::fflush(terminal_);
    shown_ = true;
}

ProgressLine::~ProgressLine() {
    if (shown_) {
        std::fputs("\r\033[K", terminal_);
        std::fflush(terminal_);
    }
}

}  // namespace cli
