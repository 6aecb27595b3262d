#include "info/help_viewer_window.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/help_viewer.h"
#include "product/application.h"
#include "ui_common/program_icon.h"

namespace {

const QString kTitle = QStringLiteral("%1 ヘルプ");
const QString kCannotOpen = QStringLiteral(
    "<p>ヘルプ ファイル %1 を開けません。</p>"
    "<p>ファイルがプログラムと同じフォルダにあり、読み取りできることを確認してください。</p>");
const QString kTooLarge = QStringLiteral(
    "<p>ヘルプ ファイル %1 は大きすぎるため表示できません。</p>"
    "<p>表示できるのは %2 バイトまでです。</p>");
const QString kNotHtml =
    QStringLiteral("<p>ヘルプ ファイル %1 は HTML 形式ではないため表示できません。</p>");

// How far into the file its <html> tag may lie (after a doctype and comments).
constexpr qsizetype kHtmlTagWithin = 1024;

// An HTML help file has its <html> tag near the start and no NUL byte: a WinHelp file of
// the same name, or any other binary file, is not shown as text.
bool looksLikeHtml(const QByteArray& content) {
    return content.left(kHtmlTagWithin).toLower().contains("<html") && !content.contains('\0');
}

class WindowHelpViewer final : public platform::HelpViewer {
public:
    int WinHelpA(QObject*, const char* helpFile, unsigned command, std::uintptr_t) override {
        switch (command) {
            case platform::HELP_CONTENTS:
                if (window_ == nullptr) {
                    window_ = new HelpViewerWindow;
                }
                window_->showContents(QString::fromLocal8Bit(helpFile != nullptr ? helpFile : ""));
                window_->show();
                window_->raise();
                window_->activateWindow();
                return 1;
            case platform::HELP_QUIT:
                if (window_ != nullptr) {
                    window_->close();
                }
                return 1;
            default:
                return 0;
        }
    }

private:
    QPointer<HelpViewerWindow> window_;
};

}  // namespace

HelpViewerWindow::HelpViewerWindow() : browser_(new QTextBrowser(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(kTitle.arg(norvex::kApplicationTitle));
    setWindowIcon(programIcon());
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(640, 560);
}

void HelpViewerWindow::showContents(const QString& helpFile) {
    QFile file(helpFile);
    if (!QFileInfo(helpFile).isFile() || !file.open(QIODevice::ReadOnly)) {
        browser_->setHtml(kCannotOpen.arg(helpFile.toHtmlEscaped()));
        return;
    }
    // One byte more than the cap tells a file that is too large, also one that grew after
    // it was opened.
    const QByteArray content = file.read(kMaxFileBytes + 1);
    const QString shownPath = helpFile.toHtmlEscaped();
    if (file.error() != QFileDevice::NoError) {
        browser_->setHtml(kCannotOpen.arg(shownPath));
        return;
    }
    if (content.size() > kMaxFileBytes) {
        browser_->setHtml(kTooLarge.arg(shownPath, QString::number(kMaxFileBytes)));
        return;
    }
    if (!looksLikeHtml(content)) {
        browser_->setHtml(kNotHtml.arg(shownPath));
        return;
    }
    browser_->setSearchPaths({QFileInfo(helpFile).absolutePath()});
    browser_->setHtml(QString::fromUtf8(content));
}

template <>
platform::HelpViewer& platform::defaultService<platform::HelpViewer>() {
    static WindowHelpViewer viewer;
    return viewer;
}
