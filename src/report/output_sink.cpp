#include "report/output_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cli {

bool OutputSink::write(const QString& record) {
    return write(QByteArrayView(record.toUtf8()));
}

namespace {

// Gathered records go out once they fill this much: large writes, little memory.
constexpr qsizetype kFlushAt = 64 * 1024;

}  // namespace

bool OutputSink::write(QByteArrayView bytes) {
    if (failed()) {
        return false;
    }
    if (!buffered_) {
        const qsizetype end = bytes.size();
        return writeAll(bytes, {&end, 1});
    }
    pending_.append(bytes);
    return endRecord();
}

bool OutputSink::endRecord() {
    if (failed()) {
        pending_.resize(0);
        return false;
    }
    recordEnds_.push_back(pending_.size());
    return (buffered_ && pending_.size() < kFlushAt) || flush();
}

bool OutputSink::flush() {
    if (failed()) {
        return false;
    }
    const bool written = writeAll(pending_, recordEnds_);
    pending_.resize(0);  // keeps its room for the next records
    recordEnds_.clear();
    return written;
}

bool OutputSink::writeAll(QByteArrayView bytes, std::span<const qsizetype> recordEnds) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            // The bytes of the record that went only partly: those after the last whole one.
            const auto whole = std::upper_bound(recordEnds.begin(), recordEnds.end(), done);
            const qsizetype partial = done - (whole == recordEnds.begin() ? 0 : *(whole - 1));
            struct stat info {};
            if (partial > 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
                // The record's written part ends where the file position now is, also
                // when appending (>>).
                const off_t end = ::lseek(fd_, 0, SEEK_CUR);
                if (end >= partial && ::ftruncate(fd_, end - partial) == 0) {
                    ::lseek(fd_, end - partial, SEEK_SET);
                }
            }
            // Closed by the caller (`>&-`): strerror would say "Bad file descriptor".
            error_ = QStringLiteral("write error: %1")
                         .arg(code == EBADF ? QStringLiteral("standard output is closed")
                                            : QString::fromLocal8Bit(std::strerror(code)));
            readerGone_ = code == EPIPE;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace cli
