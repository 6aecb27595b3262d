#include "cli/output_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {

bool OutputSink::write(const QString& record) {
    return write(QByteArrayView(record.toUtf8()));
}

bool OutputSink::write(QByteArrayView bytes) {
    if (failed()) {
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            struct stat info {};
            if (done > 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
                // The record's written part ends where the file position now is, also
                // when appending (>>).
                const off_t end = ::lseek(fd_, 0, SEEK_CUR);
                if (end >= done && ::ftruncate(fd_, end - done) == 0) {
                    ::lseek(fd_, end - done, SEEK_SET);
                }
            }
            error_ =
                QStringLiteral("write error: %1").arg(QString::fromLocal8Bit(std::strerror(code)));
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace cli
