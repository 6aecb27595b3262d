#pragma once

// The files behind a help document: the help file itself and the images and style sheets
// it names. Each is read only when it is a regular file, opened without waiting, so that a
// FIFO (which would block the window until a writer comes) or a device (/dev/zero never
// ends) is refused before a byte is read, and only up to a size. What the document names
// is read only from the help file's own folder.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QVariant>

#include "info/help_document.h"

namespace help {

enum class ReadOutcome { Read, CannotOpen, TooLarge };

// Into content: TooLarge when the file holds more than maxBytes (then content holds one
// byte more than that), CannotOpen when it is missing, no regular file or unreadable.
ReadOutcome readRegularFile(const QString& path, qint64 maxBytes, QByteArray& content);

class Resources final : public DocumentFiles {
public:
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // All files of one document together.
    static constexpr qint64 kMaxTotalBytes = 4 * 1024 * 1024;
    // An image's header may claim any size: decoded, 40,000 × 40,000 pixels are 6.4 GB.
    static constexpr int kMaxImageSide = 4096;
    static constexpr qint64 kMaxImagePixels = 16 * 1024 * 1024;  // all images together

    // folder: the one that holds the help file.
    explicit Resources(const QString& folder);

    // For measuring the document. Only style sheets read here reach the rich text engine:
    // one that a style sheet imports gives nothing. An image is read and decoded here, so
    // that its size is the one it is shown at.
    QString styleSheet(const QString& href) override;
    QSize imageSize(const QString& src) override;

    // What the rich text engine gets for a resource (QTextBrowser::loadResource). Never a
    // null value: for one, the engine would open the file by its name itself. A refused
    // image is an empty (transparent) one.
    QVariant load(int type, const QUrl& name);

private:
    // The file's canonical path when it lies in the folder; "" otherwise.
    QString pathInFolder(const QUrl& name) const;
    // The file's content, read once; null when refused.
    QByteArray read(const QString& path);
    QImage image(const QString& path);

    QString folder_;
    qint64 bytesRead_ = 0;
    qint64 pixels_ = 0;
    QHash<QString, QByteArray> files_;
    QHash<QString, QImage> images_;
    QHash<QString, QString> styleSheets_;
};

}  // namespace help
