#include "platform/help_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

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

// A path with no regular file to read: a folder of that name, a FIFO (which a plain open
// would wait on for a writer), a link to a device. The message comes at once.
class HelpViewerCannotOpen
    : public ::testing::TestWithParam<std::pair<const char*, void (*)(const QString&)>> {};

TEST_P(HelpViewerCannotOpen, GetsTheViewersOwnMessage) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    GetParam().second(path);
    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(QStringLiteral("開けません")));
    EXPECT_TRUE(quitAndWaitForClose());
}

void makeFifo(const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

INSTANTIATE_TEST_SUITE_P(
    HelpViewer, HelpViewerCannotOpen,
    ::testing::Values(
        std::pair{"Folder", +[](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }},
        std::pair{"Fifo", +[](const QString& path) { makeFifo(path); }},
        std::pair{"LinkToDevZero",
                  +[](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }}),
    [](const auto& row) { return std::string(row.param.first); });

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

// A help file beside its images and style sheets, and what the viewer makes of one of
// them: each file it names must give the document nothing unless it is a regular file in
// the help file's folder within the size caps, and reading one must never wait.
struct ResourceCase {
    const char* label;
    const char* markup;                               // the help file's body
    std::function<void(const QDir& folder)> prepare;  // the files beside or elsewhere
    const char* name;                                 // as the markup names the resource
    bool image;                                       // else a style sheet
    bool loaded;
};

void PrintTo(const ResourceCase& row, std::ostream* out) {
    *out << row.label;
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// A real PNG of 3 × 2 pixels, optionally padded past its end.
QByteArray png(qsizetype paddedTo = 0) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (paddedTo > bytes.size()) {
        bytes += QByteArray(paddedTo - bytes.size(), '\0');
    }
    return bytes;
}

// The same PNG with a header that claims 40,000 × 40,000 pixels (6.4 GB decoded).
QByteArray pngClaimingForty() {
    QByteArray bytes = png();
    const char side[4] = {0x00, 0x00, static_cast<char>(0x9C), 0x40};
    bytes.replace(16, 4, side, 4);
    bytes.replace(20, 4, side, 4);
    return bytes;
}

// Outside every test folder, so that no case finds it beside its help file.
QString outsideFolder() {
    static QTemporaryDir outside;
    static const bool written = [] {
        QFile image(outside.filePath(QStringLiteral("outside.png")));
        QFile sheet(outside.filePath(QStringLiteral("outside.css")));
        return image.open(QIODevice::WriteOnly) && image.write(png()) > 0 &&
               sheet.open(QIODevice::WriteOnly) && sheet.write("p { color: #ff0000 }") > 0;
    }();
    EXPECT_TRUE(written);
    return outside.path();
}

// A row's text with OUTSIDE standing for that folder.
QString withOutside(const char* text) {
    return QString::fromUtf8(text).replace(QStringLiteral("OUTSIDE"), outsideFolder());
}

class HelpViewerResources : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(HelpViewerResources, OnlyRegularFilesBesideTheHelpFile) {
    const ResourceCase& row = GetParam();
    QTemporaryDir folder;
    const QString sheet = row.image ? QString() : withOutside(row.name);
    writeFile(folder.filePath(QStringLiteral("Norvex.hlp")),
              "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" + sheet.toUtf8() +
                  "\"></head><body>" + withOutside(row.markup).toUtf8() +
                  "<p>本文</p></body></html>");
    row.prepare(QDir(folder.path()));

    EXPECT_EQ(winHelp(folder.filePath(QStringLiteral("Norvex.hlp")), HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    viewer->grab();  // paints: the images drawn
    QTextDocument* document = viewer->browser()->document();
    EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("本文")));
    if (row.image) {
        const QImage shown = qvariant_cast<QImage>(
            document->resource(QTextDocument::ImageResource, QUrl(withOutside(row.name))));
        EXPECT_EQ(shown.size(), row.loaded ? QSize(3, 2) : QSize(1, 1));
    } else {
        QTextCursor text = document->find(QStringLiteral("本文"));
        ASSERT_FALSE(text.isNull());
        EXPECT_EQ(text.charFormat().foreground().color() == QColor(Qt::red), row.loaded);
    }
    EXPECT_TRUE(quitAndWaitForClose());
}

INSTANTIATE_TEST_SUITE_P(
    HelpViewer, HelpViewerResources,
    ::testing::Values(
        ResourceCase{"ImageBeside", "<img src=\"a.png\">",
                     [](const QDir& folder) { writeFile(folder.filePath("a.png"), png()); },
                     "a.png", true, true},
        ResourceCase{"ImageDevZero", "<img src=\"/dev/zero\">", [](const QDir&) {}, "/dev/zero",
                     true, false},
        ResourceCase{"ImageFifo", "<img src=\"pipe.png\">",
                     [](const QDir& folder) { makeFifo(folder.filePath("pipe.png")); }, "pipe.png",
                     true, false},
        ResourceCase{"BackgroundFifo", "<table background=\"bg.png\"><tr><td>x</td></tr></table>",
                     [](const QDir& folder) { makeFifo(folder.filePath("bg.png")); }, "bg.png",
                     true, false},
        ResourceCase{"ImageLinkToDevZero", "<img src=\"zero.png\">",
                     [](const QDir& folder) {
                         QFile::link(QStringLiteral("/dev/zero"), folder.filePath("zero.png"));
                     },
                     "zero.png", true, false},
        ResourceCase{"ImageOutsideTheFolder", "<img src=\"OUTSIDE/outside.png\">",
                     [](const QDir&) {}, "OUTSIDE/outside.png", true, false},
        ResourceCase{"ImageLinkOutOfTheFolder", "<img src=\"out.png\">",
                     [](const QDir& folder) {
                         QFile::link(outsideFolder() + QStringLiteral("/outside.png"),
                                     folder.filePath("out.png"));
                     },
                     "out.png", true, false},
        ResourceCase{
            "ImageOverTheCap", "<img src=\"big.png\">",
            [](const QDir& folder) { writeFile(folder.filePath("big.png"), png(1024 * 1024 + 1)); },
            "big.png", true, false},
        ResourceCase{
            "ImageClaimingFortyThousandPixelsSquare", "<img src=\"huge.png\">",
            [](const QDir& folder) { writeFile(folder.filePath("huge.png"), pngClaimingForty()); },
            "huge.png", true, false},
        ResourceCase{"StyleSheetBeside", "",
                     [](const QDir& folder) {
                         writeFile(folder.filePath("help.css"), "p { color: #ff0000 }");
                     },
                     "help.css", false, true},
        ResourceCase{"StyleSheetFifo", "",
                     [](const QDir& folder) { makeFifo(folder.filePath("help.css")); }, "help.css",
                     false, false},
        ResourceCase{"StyleSheetDevZero", "", [](const QDir&) {}, "/dev/zero", false, false},
        ResourceCase{"StyleSheetOutsideTheFolder", "", [](const QDir&) {}, "OUTSIDE/outside.css",
                     false, false},
        ResourceCase{"StyleSheetImportedFromOneBeside", "",
                     [](const QDir& folder) {
                         writeFile(folder.filePath("help.css"), "@import url(red.css);");
                         writeFile(folder.filePath("red.css"), "p { color: #ff0000 }");
                     },
                     "help.css", false, false}),
    [](const ::testing::TestParamInfo<ResourceCase>& row) { return row.param.label; });

// Documents that would keep the window busy for seconds to minutes, or for good: the
// viewer's own message, which names the bound, in place of the document.
struct ComplexCase {
    const char* label;
    QByteArray body;
    const char* reason;
};

void PrintTo(const ComplexCase& row, std::ostream* out) {
    *out << row.label;
}

QByteArray times(const QByteArray& part, int count) {
    return part.repeated(count);
}

class HelpViewerTooComplex : public ::testing::TestWithParam<ComplexCase> {};

TEST_P(HelpViewerTooComplex, SaysWhichBound) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    writeFile(path, "<html><body>" + GetParam().body + " 末尾</body></html>");
    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    const QString shown = viewer->browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("構造が複雑すぎるため表示できません")))
        << shown.left(200).toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(GetParam().reason))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("末尾")));
    EXPECT_TRUE(quitAndWaitForClose());
}

INSTANTIATE_TEST_SUITE_P(
    HelpViewer, HelpViewerTooComplex,
    ::testing::Values(
        ComplexCase{"TwentyThousandNestedTables", times("<table><tr><td>", 20000),
                    "入れ子が 256 段を超えています"},
        ComplexCase{"FortyThousandNestedBlockquotes", times("<blockquote>", 40000),
                    "入れ子が 256 段を超えています"},
        ComplexCase{"OneMillionByteWord", QByteArray(1040000, 'a'),
                    "改行できない語が 1000 文字を超えています"},
        ComplexCase{"WordAcrossInlineElements", times("<b>" + QByteArray(100, 'a') + "</b>", 11),
                    "改行できない語が 1000 文字を超えています"},
        ComplexCase{"TenThousandAndOneParagraphs", times("<p>x</p>", 10001),
                    "要素の数が 10000 個を超えています"},
        ComplexCase{"CellPaddingOfAHundredMillion",
                    "<table cellpadding=\"100000000\"><tr><td>x</td></tr></table>",
                    "10000 を超える数値"},
        ComplexCase{"FontAsWideAsTheWindow",
                    "<p style=\"font-size:600px\">" + times("abcdefgh ", 3000) + "</p>",
                    "文字の大きさが 100 ピクセルを超えています"},
        ComplexCase{"TallerThanTheEngineLaysOut",
                    times("<p style=\"margin-top:1000px\">x</p>", 9000),
                    "高さが 2000000 ピクセルを超えます"},
        ComplexCase{
            "MuchTextInNestedCells",
            times("<table><tr><td>", 3) + times("word ", 40000) + times("</td></tr></table>", 3),
            "処理の量が上限を超えています"},
        ComplexCase{"SpansOverManyRows", times("<tr><td rowspan=\"64\">x</td></tr>", 3000),
                    "処理の量が上限を超えています"},
        ComplexCase{
            "StyleRulesForEveryElement",
            "<style>" + times("* { color: red }\n", 200) + "</style>" + times("<p>x</p>", 5000),
            "処理の量が上限を超えています"}),
    [](const ::testing::TestParamInfo<ComplexCase>& row) { return row.param.label; });

// Just inside the bounds the document is shown.
TEST(HelpViewer, DocumentJustInsideTheBoundsRenders) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    writeFile(path, "<html><body>" + times("<blockquote>", 250) + QByteArray(1000, 'a') +
                        times("</blockquote>", 250) + times("<p>x</p>", 9000) +
                        " 末尾</body></html>");
    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->browser()->toPlainText().endsWith(QStringLiteral("末尾")));
    EXPECT_TRUE(quitAndWaitForClose());
}

// A click on a link to another place in the help file scrolls there; one to any other file
// (a device here) leaves the document as it is.
TEST(HelpViewer, LinksScrollWithinTheFileAndOpenNoOther) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Norvex.hlp"));
    writeFile(path,
              "<html><body><p><a href=\"#end\">終わりへ</a> <a href=\"/dev/zero\">外へ</a></p>" +
                  times("<p>行</p>", 400) + "<p><a name=\"end\"></a>末尾</p></body></html>");
    EXPECT_EQ(winHelp(path, HELP_CONTENTS), 1);
    HelpViewerWindow* viewer = viewerWindow();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    QTextBrowser* browser = viewer->browser();
    const auto click = [browser](const QString& text, const QString& href) {
        QTextCursor link = browser->document()->find(text);
        link.setPosition(link.selectionStart() + 1);
        const QPoint at = browser->cursorRect(link).center();
        EXPECT_EQ(browser->anchorAt(at), href);
        QSignalSpy clicked(browser, &QTextBrowser::anchorClicked);
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(clicked.count(), 1) << href.toStdString();
    };
    click(QStringLiteral("外へ"), QStringLiteral("/dev/zero"));
    EXPECT_TRUE(browser->toPlainText().endsWith(QStringLiteral("末尾")));
    EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
    click(QStringLiteral("終わりへ"), QStringLiteral("#end"));
    EXPECT_TRUE(QTest::qWaitFor([browser] { return browser->verticalScrollBar()->value() > 0; }));
    EXPECT_TRUE(browser->toPlainText().endsWith(QStringLiteral("末尾")));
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
