#pragma once

// The help viewer: a window of its own that renders the help file (HTML).

#include <QWidget>

class QTextBrowser;

class HelpViewerWindow : public QWidget {
    Q_OBJECT

public:
    HelpViewerWindow();

    // Shows the file's contents, or the viewer's message when the file cannot be read.
    void showContents(const QString& helpFile);

    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};
