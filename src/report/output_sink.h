#pragma once

// Standard output for results, one record (one host's lines) at a time, or gathered into
// large writes. A write that fails
// is reported, never ignored: the disk is full, the pipe's reader has gone, the file was
// closed. What reached a regular file before stays whole records: a record that got only
// partly written is cut off again, so that a script reading the file never sees half a
// line.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <span>
#include <vector>

namespace cli {

class OutputSink {
public:
    // fd stays open: it belongs to the caller.
    explicit OutputSink(int fd) : fd_(fd) {}

    // Records gather in memory and go out in large writes, when some 64 KiB have gathered
    // and on flush(); a failure then shows at that write. Off by default: each record is
    // written at once.
    void setBuffered(bool buffered) { buffered_ = buffered; }

    // The whole text in UTF-8, or false with error() set; after a failure nothing more is
    // written.
    bool write(const QString& record);
    // A record already in UTF-8.
    bool write(QByteArrayView record);
    // A record made in place: its UTF-8 bytes appended to recordRoom(), then endRecord().
    // Nothing is copied on the way.
    QByteArray& recordRoom() { return pending_; }
    bool endRecord();
    // Writes what has gathered; false with error() set when that fails.
    bool flush();
    bool failed() const { return !error_.isEmpty(); }
    // "write error: No space left on device".
    const QString& error() const { return error_; }
    // The failure was a pipe whose reader has gone (`| head`): the reader has what it
    // wanted, so the program ends quietly, as the standard tools do.
    bool readerGone() const { return readerGone_; }

private:
    // Writes all of `bytes`, whose records end at `recordEnds`; on failure a record that
    // went only partly into a regular file is cut off again.
    bool writeAll(QByteArrayView bytes, std::span<const qsizetype> recordEnds);

    int fd_;
    bool buffered_ = false;
    QByteArray pending_;
    std::vector<qsizetype> recordEnds_;  // in pending_
    QString error_;
    bool readerGone_ = false;
};

}  // namespace cli
