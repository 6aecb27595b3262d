#pragma once

// The help viewer: a window of its own that renders the help file (HTML).

#include <QWidget>

class HelpBrowser;
class QTextBrowser;

class HelpViewerWindow : public QWidget {
    Q_OBJECT

public:
    // The most the viewer reads of a help file: the shipped one is about 10 KB, and the
    // whole file is read and laid out on the GUI thread, which a file of many megabytes
    // would block for seconds.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    HelpViewerWindow();

    // Shows the file's contents, or the viewer's message when the file is no regular file
    // or cannot be read, is larger than kMaxFileBytes, is not HTML or would take the rich
    // text engine too long (help_document.h). Its images and style sheets come only from
    // regular files in its own folder (help_resources.h).
    void showContents(const QString& helpFile);

    QTextBrowser* browser() const;

private:
    HelpBrowser* browser_;
};
