#include "platform/help_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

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
