#include "info/help_resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextDocument>
#include <cerrno>

namespace help {

ReadOutcome readRegularFile(const QString& path, qint64 maxBytes, QByteArray& content) {
    content.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return ReadOutcome::CannotOpen;
    }
    struct stat info {};
    ReadOutcome outcome = ReadOutcome::CannotOpen;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        outcome = ReadOutcome::Read;
        char buffer[64 * 1024];
        while (content.size() <= maxBytes) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                outcome = ReadOutcome::CannotOpen;
                break;
            }
            if (n == 0) {
                break;
            }
            content.append(buffer, std::min<qint64>(n, maxBytes + 1 - content.size()));
        }
        if (outcome == ReadOutcome::Read && content.size() > maxBytes) {
            outcome = ReadOutcome::TooLarge;
        }
    }
    ::close(fd);
    return outcome;
}

Resources::Resources(const QString& folder) : folder_(QDir(folder).canonicalPath()) {}

QString Resources::pathInFolder(const QUrl& name) const {
    QString path;
    if (name.isLocalFile()) {
        path = name.toLocalFile();
    } else if (name.scheme().isEmpty()) {
        path = name.path(QUrl::FullyDecoded);
    }
    if (path.isEmpty() || folder_.isEmpty()) {
        return {};
    }
    const QString canonical = QFileInfo(QDir(folder_).filePath(path)).canonicalFilePath();
    return !canonical.isEmpty() && QFileInfo(canonical).path() == folder_ ? canonical : QString();
}

QByteArray Resources::read(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    if (const auto known = files_.constFind(path); known != files_.constEnd()) {
        return *known;
    }
    QByteArray content;
    const qint64 room = std::min(kMaxFileBytes, kMaxTotalBytes - bytesRead_);
    if (room <= 0 || readRegularFile(path, room, content) != ReadOutcome::Read) {
        content = QByteArray();
    }
    bytesRead_ += content.size();
    files_.insert(path, content);
    return content;
}

QImage Resources::image(const QString& path) {
    if (const auto known = images_.constFind(path); known != images_.constEnd()) {
        return *known;
    }
    QByteArray content = read(path);
    QBuffer buffer(&content);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Raster formats only: a vector image of that size could still take any time to draw.
    const QByteArray format = reader.format();
    const bool raster = format == "png" || format == "jpeg" || format == "gif" || format == "bmp";
    QImage decoded;
    if (raster && size.isValid() && size.width() <= kMaxImageSide &&
        size.height() <= kMaxImageSide &&
        pixels_ + qint64{size.width()} * size.height() <= kMaxImagePixels) {
        pixels_ += qint64{size.width()} * size.height();
        decoded = reader.read();
    }
    if (decoded.isNull()) {
        decoded = QImage(1, 1, QImage::Format_ARGB32);
        decoded.fill(Qt::transparent);
    }
    images_.insert(path, decoded);
    return decoded;
}

QString Resources::styleSheet(const QString& href) {
    const QString path = pathInFolder(QUrl(href));
    const QString text = QString::fromUtf8(read(path));
    if (!path.isEmpty()) {
        styleSheets_.insert(path, text);
    }
    return text;
}

QSize Resources::imageSize(const QString& src) {
    return image(pathInFolder(QUrl(src))).size();
}

QVariant Resources::load(int type, const QUrl& name) {
    const QString path = pathInFolder(name);
    switch (type) {
        case QTextDocument::ImageResource:
            return image(path);
        case QTextDocument::StyleSheetResource:
            return styleSheets_.value(path);
        default:
            return QByteArray();
    }
}

}  // namespace help
