#include "platform/help_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <ostream>

#include "info/help_viewer_window.h"

namespace {

using platform::HELP_CONTENTS;
using platform::HELP_QUIT;

HelpViewerWindow* viewerWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* viewer = qobject_cast<HelpViewerWindow*>(widget); viewer && viewer->isVisible()) {
            return viewer;
        }
    }
    return nullptr;
}

int winHelp(const QString& path, unsigned command) {
    return platform::current<platform::HelpViewer>().WinHelpA(
        nullptr, path.toLocal8Bit().constData(), command, 0);
}

bool quitAndWaitForClose() {
    QPointer<HelpViewerWindow> viewer = viewerWindow();
    EXPECT_EQ(winHelp(QString(), HELP_QUIT), 1);
    return QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return viewer.isNull();
    });
}

TEST(HelpViewer, ContentsRendersTheHelpFileAndQuitClosesIt) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h1>使い方</h1><p>送信(S)を押します。</p></body></html>");
    file.close();

    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(QStringLiteral("使い方")));
    EXPECT_FALSE(viewer->browser()->toPlainText().contains(QStringLiteral("<h1>")));

    // A second request reuses the one viewer.
    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    EXPECT_EQ(viewerWindow(), viewer);

    EXPECT_TRUE(quitAndWaitForClose());
    EXPECT_EQ(viewerWindow(), nullptr);
}

TEST(HelpViewer, MissingFileGetsTheViewersOwnMessage) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    const QString shown = viewer->browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("開けません"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(path));
    EXPECT_TRUE(quitAndWaitForClose());
}

TEST(HelpViewer, UnreadableFileGetsTheViewersOwnMessage) {
    QTemporaryDir folder;
    // A folder of that name: there is a path, but no file to read.
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(QStringLiteral("開けません")));
    EXPECT_TRUE(quitAndWaitForClose());
}

// What the viewer shows for a help file that it must not render: its own message, never
// the file's bytes.
struct RefusedFile {
    const char* label;
    QByteArray content;
    qint64 sparseSize;  // grown with zeros to this size when nonzero (the disk holds none)
    const char* message;
};

// The row's name, for the test's name.
void PrintTo(const RefusedFile& refused, std::ostream* out) {
    *out << refused.label;
}

// The bytes of a literal, NUL bytes included.
template <std::size_t N>
QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

QByteArray htmlOfSize(qint64 size) {
    const QByteArray head = "<html><body><p>";
    const QByteArray tail = " 末尾</p></body></html>";
    QByteArray body;
    while (head.size() + body.size() + tail.size() < size) {
        body += "ab ";
    }
    body.truncate(size - head.size() - tail.size());
    return head + body + tail;
}

class HelpViewerRefuses : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(HelpViewerRefuses, WithItsOwnMessage) {
    const RefusedFile& refused = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(refused.content);
    if (refused.sparseSize != 0) {
        ASSERT_TRUE(file.resize(refused.sparseSize));
    }
    file.close();

    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    const QString shown = viewer->browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(refused.message))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("末尾"))) << "the file's text is shown";
    EXPECT_LT(shown.size(), 400) << "more than the message is shown";
    EXPECT_TRUE(quitAndWaitForClose());
}

INSTANTIATE_TEST_SUITE_P(
    HelpViewer, HelpViewerRefuses,
    ::testing::Values(
        RefusedFile{"OneByteOverTheCap", htmlOfSize(HelpViewerWindow::kMaxFileBytes + 1), 0,
                    "大きすぎる"},
        RefusedFile{"FortyMegabytes", "<html><body><p> 末尾</p>", 40 * 1024 * 1024, "大きすぎる"},
        // A WinHelp file of the same name: its magic number, then binary data.
        RefusedFile{"WinHelpFile", bytes("\x3f\x5f\x03\x00\x36\x00\x00\x00 末尾"), 4096,
                    "HTML 形式ではない"},
        RefusedFile{"PlainText", "Norvex ヘルプ\n送信(S)を押します。末尾\n", 0,
                    "HTML 形式ではない"},
        RefusedFile{"HtmlWithNulBytes", bytes("<html><body>\0\0 末尾</body></html>"), 0,
                    "HTML 形式ではない"},
        RefusedFile{"HtmlTagTooFarIn", QByteArray(2000, ' ') + "<html><body> 末尾</body></html>", 0,
                    "HTML 形式ではない"}),
    [](const ::testing::TestParamInfo<RefusedFile>& row) { return row.param.label; });

TEST(HelpViewer, FileOfExactlyTheCapRenders) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(htmlOfSize(HelpViewerWindow::kMaxFileBytes));
    ASSERT_EQ(file.size(), HelpViewerWindow::kMaxFileBytes);
    file.close();

    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->browser()->toPlainText().endsWith(QStringLiteral("末尾")));
    EXPECT_TRUE(quitAndWaitForClose());
}

TEST(HelpViewer, DoctypeAndCommentBeforeTheHtmlTagRender) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "\xef\xbb\xbf<!DOCTYPE html>\n<!-- Norvex のヘルプ -->\n<HTML lang=\"ja\"><body>"
        "<p>使い方</p></body></HTML>");
    file.close();

    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->browser()->toPlainText(), QStringLiteral("使い方"));
    EXPECT_TRUE(quitAndWaitForClose());
}

TEST(HelpViewer, QuitWithoutAViewerDoesNothing) {
    EXPECT_EQ(winHelp(QString(), HELP_QUIT), 1);
    EXPECT_EQ(viewerWindow(), nullptr);
}

TEST(HelpViewer, ShippedHelpFileRenders) {
    EXPECT_EQ(winHelp(QStringLiteral(NORVEX_SHIPPED_HELP_FILE), HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    const QString shown = viewer->browser()->toPlainText();
    for (const char* text : {"Norvex ヘルプ", "レスポンスがありません！", "IPアドレスが不正です！",
                             "Permanent Name", "データ受信エラーが発生しました！"}) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_TRUE(quitAndWaitForClose());
}

}  // namespace
