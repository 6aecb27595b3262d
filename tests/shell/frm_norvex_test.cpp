// The main window on Qt's offscreen platform: start-up, the idle window, closing, focus
// and keys, the commands and a query driven through the window.

#include "shell/frm_norvex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "info/frm_about.h"
#include "info/frm_description.h"
#include "platform/help_viewer.h"
#include "shell/bas_norvex.h"
#include "shell/twips.h"
#include "shell/window_placement.h"
#include "sockets/socket_calls.h"
#include "support/loopback_responder.h"
#include "support/recording_help_viewer.h"
#include "support/recording_message_boxes.h"
#include "support/recording_pointer.h"
#include "support/recording_program_end.h"
#include "support/winsock_double.h"

namespace {

using test_support::LoopbackResponder;

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class FrmNorvexTest : public ::testing::Test {
protected:
    FrmNorvexTest() {
        winsock.localHostName = "testhost";
        winsock.hosts["testhost"] = {198, 18, 0, 5};
    }
    ~FrmNorvexTest() override {
        window.reset();
        // The window's unload ended the program; release what a test left started.
        QString ignored;
        while (basWSock::StopWinsock(ignored) == 0) {
        }
    }

    void start(basNetBios::QuerySettings settings = {}) {
        window = basNorvex::Main(QCoreApplication::applicationDirPath(), settings);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <class T>
    T* control(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QWidget* focused() const { return QApplication::focusWidget(); }

    test_support::WinsockDouble winsock;
    test_support::RecordingMessageBoxes boxes;
    test_support::RecordingPointer pointer;
    test_support::RecordingProgramEnd programEnd;
    test_support::RecordingHelpViewer help;
    std::unique_ptr<frmNorvex> window;
};

TEST_F(FrmNorvexTest, StartUpShowsTheIdleWindow) {
    start();
    EXPECT_EQ(window->windowTitle(), text("Norvex"));
    EXPECT_EQ(window->panelText(1), text("testhost"));
    EXPECT_EQ(window->panelText(2), QString());
    EXPECT_EQ(window->panelText(3),
              QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    EXPECT_FALSE(window->panelText(4).isEmpty());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(pointer.shape(), platform::PointerShape::Default);

    auto* address = control<QLineEdit>("txtAddress");
    EXPECT_EQ(address->text(), text("198.18.0.5"));
    EXPECT_EQ(address->cursorPosition(), 10);
    EXPECT_FALSE(address->hasSelectedText());
    EXPECT_EQ(focused(), address);

    auto* list = control<QTreeWidget>("lstStatus");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    const QFontMetrics metrics(window->font());
    const QString headers[] = {text("Name"), text("    "), text("Type"), text("Status")};
    const QString widths[] = {text("Name") + QString(20, u' '), QString(10, u' '),
                              text("Type") + QString(10, u' '), text("Status") + QString(16, u' ')};
    ASSERT_EQ(list->columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list->headerItem()->text(column), headers[column]);
        EXPECT_EQ(list->columnWidth(column), metrics.horizontalAdvance(widths[column]));
    }
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Centred horizontally, the vertical centre at 42.5 % of the screen height, for the
    // outer size known when the window loads (before it is shown, it has no frame yet).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = window->size();
    const placement::Point expected = placement::upperCentre(
        twips::fromPixels(screen.width()), twips::fromPixels(screen.height()),
        twips::fromPixels(outer.width()), twips::fromPixels(outer.height()));
    EXPECT_EQ(window->frameGeometry().topLeft(),
              QPoint(twips::toPixels(expected.left), twips::toPixels(expected.top)));

    // The program queries port 137 and waits ten seconds.
    EXPECT_EQ(window->controller().settings().port, 137);
    auto* timer = window->findChild<QTimer*>(QStringLiteral("tmrInterval"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 10000);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(FrmNorvexTest, ControlsSitWhereTheLayoutPutsThem) {
    start();
    struct Place {
        const char* name;
        double left, top, width, height;
    };
    const Place places[] = {
        {"Frame1", 150, 180, 3255, 675},           {"txtAddress", 150, 240, 1935, 285},
        {"cmdButton0", 2190, 210, 915, 345},       {"cmdButton2", 3720, 150, 735, 735},
        {"cmdButton1", 4560, 150, 735, 735},       {"Frame2", 150, 990, 5145, 3735},
        {"txtComputerName", 1380, 270, 3555, 285}, {"lstStatus", 210, 1200, 4755, 2325},
        {"StatusBar1", 0, 4905, 5460, 315},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        auto* widget = control<QWidget>(place.name);
        EXPECT_EQ(widget->geometry(),
                  QRect(twips::toPixels(place.left), twips::toPixels(place.top),
                        twips::toPixels(place.width), twips::toPixels(place.height)));
    }
    EXPECT_EQ(window->centralWidget()->size(), QSize(twips::toPixels(5460), twips::toPixels(5220)));
    EXPECT_FALSE(control<QWidget>("PortData")->isVisible());
}

TEST_F(FrmNorvexTest, FailedSocketStartEndsAfterOneBoxWithoutShowingTheWindow) {
    winsock.startup = test_support::WinsockDouble::Startup{platform::WSASYSNOTREADY, {}};
    window = basNorvex::Main(QCoreApplication::applicationDirPath());
    EXPECT_EQ(window, nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              text("アプリケーションエラー！\r\nThis application requires a minimum of 1 "
                   "supported sockets."));
    EXPECT_EQ(boxes.boxes[0].icon, platform::BoxIcon::Warning);
    EXPECT_TRUE(programEnd.ended());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(top->isVisible()) << top->objectName().toStdString();
    }
}

TEST_F(FrmNorvexTest, ClosingWithNoQueryReleasesTheLayerSilently) {
    start();
    window->close();
    EXPECT_TRUE(programEnd.ended());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(winsock.calls.closesocket, 0);
    EXPECT_EQ(winsock.calls.unhookBlockingHook, 1);
    EXPECT_EQ(winsock.calls.cleanup, 1);
    EXPECT_EQ(window->panelText(2), text("ソケットリソースが解放されました！"));
    ASSERT_FALSE(help.calls.empty());
    EXPECT_EQ(help.calls.back().command, platform::HELP_QUIT);
    EXPECT_EQ(help.calls.back().helpFile, window->helpFilePath());
}

TEST_F(FrmNorvexTest, SecondCloseQuerySocketClosesNothing) {
    start();
    auto& controller = window->controller();
    QString errorText;
    controller.gSocket = basWSock::CreateSocket(platform::AF_INET, platform::SOCK_DGRAM, errorText);
    controller.CloseQuerySocket();
    controller.CloseQuerySocket();
    EXPECT_EQ(winsock.calls.closesocket, 1);
    EXPECT_EQ(controller.gSocket, platform::INVALID_SOCKET);
    EXPECT_EQ(window->panelText(2), text("ソケットのクローズが完了しました！"));
    EXPECT_EQ(focused(), control<QWidget>("txtAddress"));
}

TEST_F(FrmNorvexTest, TabVisitsTheTargetAndTheThreeButtonsOnly) {
    start();
    const char* order[] = {"cmdButton0", "cmdButton2", "cmdButton1", "txtAddress", "cmdButton0"};
    for (const char* next : order) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focused(), control<QWidget>(next)) << next;
    }
    const char* backwards[] = {"txtAddress", "cmdButton1", "cmdButton2", "cmdButton0"};
    for (const char* next : backwards) {
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), control<QWidget>(next)) << next;
    }
}

TEST_F(FrmNorvexTest, TheListGivesTheFocusBack) {
    start();
    auto* list = control<QTreeWidget>("lstStatus");
    QTest::mouseClick(list->viewport(), Qt::LeftButton);
    EXPECT_EQ(focused(), control<QWidget>("txtAddress"));
}

TEST_F(FrmNorvexTest, MinimizingHidesTheReferenceWindowAndRestoringKeepsItHidden) {
    start();
    control<QAbstractButton>("cmdButton2")->click();
    QPointer<frmDescription> reference = window->descriptionWindow();
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->isVisible());
    window->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reference->isVisible(); }, 2000));
    window->showNormal();
    QTest::qWait(50);
    ASSERT_NE(reference, nullptr);
    EXPECT_FALSE(reference->isVisible());

    // The next opening replaces the hidden window with a new, visible one.
    control<QAbstractButton>("cmdButton2")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reference.isNull(); }, 2000));
    ASSERT_NE(window->descriptionWindow(), nullptr);
    EXPECT_TRUE(window->descriptionWindow()->isVisible());
}

TEST_F(FrmNorvexTest, EnterAndAccessKeysPressTheButtons) {
    start();
    auto* address = control<QLineEdit>("txtAddress");
    address->setText(text("MYPC"));
    QTest::keyClick(address, Qt::Key_Return);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, text("IPアドレスが不正です！"));

    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.boxes.size() == 2; }, 2000));

    // Enter on a focused button presses that button.
    auto* description = control<QAbstractButton>("cmdButton2");
    description->setFocus();
    QTest::keyClick(description, Qt::Key_Return);
    QPointer<frmDescription> first = window->descriptionWindow();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(boxes.boxes.size(), 2u);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
    EXPECT_NE(window->descriptionWindow(), nullptr);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return programEnd.ended(); }, 2000));
}

TEST_F(FrmNorvexTest, AnsweredQueryFillsTheWindow) {
    LoopbackResponder responder(
        // NUM_NAMES 1: HOST <00> unique active, then the adapter address 00 0C 29 0A 1B 2C.
        {QByteArray::fromHex("30398400000000010000000020434b4141414141414141414141414141"
                             "41414141414141414141414141414141000021000100000000006501"
                             "484f53542020202020202020202020000400000c290a1b2c")});
    start({responder.port(), 5000});
    control<QLineEdit>("txtAddress")->setText(text("127.0.0.1"));
    control<QAbstractButton>("cmdButton0")->click();

    auto* list = control<QTreeWidget>("lstStatus");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->text(0), text("HOST           "));
    EXPECT_EQ(row->text(1), text("<00>"));
    EXPECT_EQ(row->text(2), text("UNIQUE"));
    EXPECT_EQ(row->text(3), text("Registered"));
    EXPECT_EQ(control<QLineEdit>("txtComputerName")->text(), text("HOST"));
    EXPECT_EQ(control<QLineEdit>("txtIPAddress")->text(), text("127.0.0.1"));
    EXPECT_EQ(control<QLineEdit>("txtMACAddress")->text(), text("000C290A1B2C"));
    EXPECT_EQ(window->panelText(2), QString());
    EXPECT_TRUE(control<QAbstractButton>("cmdButton0")->isEnabled());
    EXPECT_TRUE(control<QAbstractButton>("cmdButton2")->isEnabled());
    EXPECT_EQ(focused(), control<QWidget>("txtAddress"));
    EXPECT_EQ(responder.requests().size(), 1u);
}

// While a query waits: Send and Description are disabled, Enter does nothing, the menu
// still works, and closing the window ends the program at once with the socket closed.
TEST_F(FrmNorvexTest, WhileWaitingOnlyTheMenuAndExitWork) {
    LoopbackResponder silent({});
    start({silent.port(), 60000});
    control<QLineEdit>("txtAddress")->setText(text("127.0.0.1"));
    bool checked = false;
    QTimer::singleShot(100, [&] {
        EXPECT_FALSE(control<QAbstractButton>("cmdButton0")->isEnabled());
        EXPECT_FALSE(control<QAbstractButton>("cmdButton2")->isEnabled());
        EXPECT_EQ(window->panelText(2), text("データ取得中･･･"));
        QTest::keyClick(control<QLineEdit>("txtAddress"), Qt::Key_Return);
        window->mnuFileItem_Click(2);
        EXPECT_NE(window->descriptionWindow(), nullptr);
        window->mnuFileItem_Click(0);
        checked = true;
    });
    control<QAbstractButton>("cmdButton0")->click();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(programEnd.ended());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(window->controller().gSocket, platform::INVALID_SOCKET);
    EXPECT_EQ(winsock.calls.closesocket, 1);
    EXPECT_EQ(silent.requests().size(), 1u);
    EXPECT_EQ(window->descriptionWindow(), nullptr);
}

// A query started with the mouse leaves the focus on "送信(&S)"; disabling it must not hand
// the focus to "終了(&X)", where Enter or Space would end the program.
TEST_F(FrmNorvexTest, KeysDuringAQueryStartedWithTheMouseDoNotEndTheProgram) {
    LoopbackResponder silent({});
    start({silent.port(), 1000});
    control<QLineEdit>("txtAddress")->setText(text("127.0.0.1"));
    auto* send = control<QAbstractButton>("cmdButton0");
    QWidget* focusDuringWait = nullptr;
    QTimer::singleShot(100, [&] {
        focusDuringWait = focused();
        QTest::keyClick(focusDuringWait, Qt::Key_Return);
        QTest::keyClick(focusDuringWait, Qt::Key_Space);
    });
    send->setFocus();
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(focusDuringWait, control<QWidget>("txtAddress"));
    EXPECT_FALSE(programEnd.ended());
    EXPECT_EQ(window->panelText(2), text("レスポンスがありません！"));
    EXPECT_EQ(silent.requests().size(), 1u);
}

TEST_F(FrmNorvexTest, FileMenuItemsByIndex) {
    start();
    window->mnuFileItem_Click(1);  // the separator
    window->mnuFileItem_Click(9);
    EXPECT_EQ(window->descriptionWindow(), nullptr);
    EXPECT_TRUE(help.calls.empty());
    EXPECT_FALSE(programEnd.ended());

    window->mnuFileItem_Click(2);
    QPointer<frmDescription> first = window->descriptionWindow();
    ASSERT_NE(first, nullptr);
    window->mnuFileItem_Click(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
    EXPECT_NE(window->descriptionWindow(), nullptr);

    window->mnuFileItem_Click(3);
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].command, platform::HELP_CONTENTS);
    EXPECT_EQ(help.calls[0].helpFile, window->helpFilePath());
    EXPECT_EQ(help.calls[0].data, 0u);

    // The About box is modal: the menu handler returns only once it is closed.
    bool wasModal = false;
    QTimer::singleShot(100, [&] {
        QWidget* about = QApplication::activeModalWidget();
        wasModal = qobject_cast<frmAbout*>(about) != nullptr;
        if (about != nullptr) {
            QTest::keyClick(about, Qt::Key_Escape);
        }
    });
    window->mnuFileItem_Click(4);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    window->mnuFileItem_Click(0);
    EXPECT_TRUE(programEnd.ended());
}

TEST(HelpFilePathTest, OneSeparatorBeforeTheFileName) {
    EXPECT_EQ(basNorvex::HelpFilePath(QStringLiteral("/")), QStringLiteral("/Norvex.hlp"));
    EXPECT_EQ(basNorvex::HelpFilePath(QStringLiteral("/opt/norvex")),
              QStringLiteral("/opt/norvex/Norvex.hlp"));
    EXPECT_EQ(basNorvex::HelpFilePath(QStringLiteral("/opt/norvex/")),
              QStringLiteral("/opt/norvex/Norvex.hlp"));
}

}  // namespace
