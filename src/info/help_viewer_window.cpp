#include "info/help_viewer_window.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <memory>

#include "info/help_document.h"
#include "info/help_resources.h"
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
const QString kTooComplex = QStringLiteral(
    "<p>ヘルプ ファイル %1 は構造が複雑すぎるため表示できません。</p>"
    "<p>%2</p>");
const QString kTooManyElements = QStringLiteral("要素の数が %1 個を超えています。");
const QString kTooDeep = QStringLiteral("要素の入れ子が %1 段を超えています。");
const QString kWordTooLong = QStringLiteral("改行できない語が %1 文字を超えています。");
const QString kNumberTooLarge = QStringLiteral("%1 を超える数値が指定されています。");
const QString kFontTooLarge = QStringLiteral("文字の大きさが %1 ピクセルを超えています。");
const QString kTooTall = QStringLiteral("表示したときの高さが %1 ピクセルを超えます。");
const QString kTooMuchWork = QStringLiteral("表示に必要な処理の量が上限を超えています。");

QString boundText(help::Bound bound) {
    switch (bound) {
        case help::Bound::Elements:
            return kTooManyElements.arg(help::kMaxElements);
        case help::Bound::Depth:
            return kTooDeep.arg(help::kMaxDepth);
        case help::Bound::Word:
            return kWordTooLong.arg(help::kMaxWordCharacters);
        case help::Bound::Number:
            return kNumberTooLarge.arg(help::kMaxNumber);
        case help::Bound::FontSize:
            return kFontTooLarge.arg(help::kMaxFontSize);
        case help::Bound::Height:
            return kTooTall.arg(help::kMaxHeight, 0, 'f', 0);
        case help::Bound::LayoutWork:
        case help::Bound::None:
            break;
    }
    return kTooMuchWork;
}

// How far into the file its <html> tag may lie (after a doctype and comments).
constexpr qsizetype kHtmlTagWithin = 1024;

// An HTML help file has its <html> tag near the start and no NUL byte: a WinHelp file of
// the same name, or any other binary file, is not shown as text.
bool looksLikeHtml(const QByteArray& content) {
    return content.left(kHtmlTagWithin).toLower().contains("<html") && !content.contains('\0');
}

}  // namespace

// The viewer's browser: the rich text engine asks it for every image and style sheet, and
// gets them only from the help file's folder.
class HelpBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    // A fresh set of files for the document about to be shown from folder.
    help::Resources& useFolder(const QString& folder) {
        resources_ = std::make_unique<help::Resources>(folder);
        return *resources_;
    }

    QVariant loadResource(int type, const QUrl& name) override {
        return resources_ != nullptr ? resources_->load(type, name) : QVariant(QByteArray());
    }

private:
    std::unique_ptr<help::Resources> resources_;
};

namespace {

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

HelpViewerWindow::HelpViewerWindow() : browser_(new HelpBrowser(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(kTitle.arg(norvex::kApplicationTitle));
    setWindowIcon(programIcon());
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    // A link within the help file scrolls to its place; the viewer opens no other file.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, browser_, [this](const QUrl& link) {
        if (link.path().isEmpty() && link.hasFragment()) {
            browser_->scrollToAnchor(link.fragment());
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // Its text stays at least as wide as the documents were measured for.
    setMinimumSize(static_cast<int>(help::kNarrowestWidth) + 40, 240);
    resize(640, 560);
}

QTextBrowser* HelpViewerWindow::browser() const {
    return browser_;
}

void HelpViewerWindow::showContents(const QString& helpFile) {
    const QString shownPath = helpFile.toHtmlEscaped();
    // One byte more than the cap tells a file that is too large, also one that grew after
    // it was opened.
    QByteArray content;
    switch (help::readRegularFile(helpFile, kMaxFileBytes, content)) {
        case help::ReadOutcome::CannotOpen:
            browser_->setHtml(kCannotOpen.arg(shownPath));
            return;
        case help::ReadOutcome::TooLarge:
            browser_->setHtml(kTooLarge.arg(shownPath, QString::number(kMaxFileBytes)));
            return;
        case help::ReadOutcome::Read:
            break;
    }
    if (!looksLikeHtml(content)) {
        browser_->setHtml(kNotHtml.arg(shownPath));
        return;
    }
    help::Resources& resources = browser_->useFolder(QFileInfo(helpFile).absolutePath());
    const QString html = QString::fromUtf8(content);
    const help::DocumentFigures figures = help::measureDocument(html, resources);
    if (const help::Bound bound = help::exceededBound(figures); bound != help::Bound::None) {
        browser_->setHtml(kTooComplex.arg(shownPath, boundText(bound)));
        return;
    }
    browser_->setHtml(html);
}

template <>
platform::HelpViewer& platform::defaultService<platform::HelpViewer>() {
    static WindowHelpViewer viewer;
    return viewer;
}
