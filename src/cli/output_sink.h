#pragma once

// Standard output for results, one record (one host's lines) at a time. A write that fails
// is reported, never ignored: the disk is full, the pipe's reader has gone, the file was
// closed. What reached a regular file before stays whole records: a record that got only
// partly written is cut off again, so that a script reading the file never sees half a
// line.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace cli {

class OutputSink {
public:
    // fd stays open: it belongs to the caller.
    explicit OutputSink(int fd) : fd_(fd) {}

    // The whole text in UTF-8, or false with error() set; after a failure nothing more is
    // written.
    bool write(const QString& record);
    // A record already in UTF-8.
    bool write(QByteArrayView record);
    bool failed() const { return !error_.isEmpty(); }
    // "write error: No space left on device".
    const QString& error() const { return error_; }

private:
    int fd_;
    QString error_;
};

}  // namespace cli
