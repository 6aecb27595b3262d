// The main window on Qt's offscreen platform: start-up, the idle window, closing, focus
// and keys, the commands and a query driven through the window.

#include "shell/frm_norvex.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "info/frm_about.h"
#include "info/frm_description.h"
#include "platform/help_viewer.h"
#include "shell/bas_norvex.h"
#include "shell/message_box_window.h"
#include "shell/qt_translations.h"
#include "shell/status_message_panel.h"
#include "sockets/socket_calls.h"
#include "support/loopback_peer.h"
#include "support/nbns_datagram.h"
#include "support/qstring_printer.h"
#include "support/recording_help_viewer.h"
#include "support/recording_message_boxes.h"
#include "support/recording_pointer.h"
#include "support/recording_program_end.h"
#include "support/winsock_double.h"
#include "ui_common/twips.h"

namespace {

using test_support::LoopbackPeer;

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

    // Centred horizontally, the vertical centre at 42.5 % of the screen height, by the outer
    // size: the offscreen platform gives the window its frame once it is shown.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect outer = window->frameGeometry();
    ASSERT_NE(outer.size(), window->size()) << "the window has a frame";
    EXPECT_LE(std::abs(outer.left() - (screen.width() / 2.0 - outer.width() / 2.0)), 0.5)
        << outer.left();
    EXPECT_LE(std::abs(outer.top() - (screen.height() * 0.425 - outer.height() / 2.0)), 0.5)
        << outer.top();

    // The program queries port 137 and waits ten seconds.
    EXPECT_EQ(window->controller().settings().port, 137);
    auto* timer = window->findChild<QTimer*>(QStringLiteral("tmrInterval"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 10000);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(timer->isActive());
}

// When the local host name cannot be had, each of the two reads of it reports that in a
// box; the target is still preset, since the lookup of the empty name is the local host's.
TEST_F(FrmNorvexTest, FailedHostNameShowsTwoBoxesAndStillPresetsTheTarget) {
    winsock.localHostName.reset();
    winsock.gethostnameFails = platform::WSAENETDOWN;
    start();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.text, text("Erreur sur gethostname"));
    }
    // The system's host name, looked up by name.
    const QByteArray local = QSysInfo::machineHostName().toLocal8Bit();
    const platform::HOSTENT* host = winsock.gethostbyname(local.constData());
    ASSERT_NE(host, nullptr) << local.constData() << " does not resolve on this machine";
    const auto* address = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
    const QString dotted = QStringLiteral("%1.%2.%3.%4")
                               .arg(address[0])
                               .arg(address[1])
                               .arg(address[2])
                               .arg(address[3]);
    EXPECT_EQ(control<QLineEdit>("txtAddress")->text(), dotted);
    EXPECT_EQ(window->panelText(1), QString());
}

// The captions, labels and tooltips as the window shows them; the labels sized to their
// texts at their places; a fixed window with a minimize button and no maximize button.
TEST_F(FrmNorvexTest, CaptionsLabelsAndTooltips) {
    start();
    EXPECT_EQ(control<QGroupBox>("Frame1")->title(), text("コンピュータ名 or IPアドレス"));
    EXPECT_EQ(control<QGroupBox>("Frame2")->title(), text("実行結果"));
    struct Button {
        const char* name;
        const char* caption;
        const char* tooltip;
        bool picture;
    };
    const Button buttons[] = {
        {"cmdButton0", "送信(&S)", "NetBIOS情報を取得する", false},
        {"cmdButton1", "終了(&X)", "アプリケーションを終了する", true},
        {"cmdButton2", "解説(&D)", "実行結果の解説を表示する", true},
    };
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.name);
        auto* widget = control<QAbstractButton>(button.name);
        EXPECT_EQ(widget->text(), text(button.caption));
        EXPECT_EQ(widget->toolTip(), text(button.tooltip));
        EXPECT_EQ(!widget->icon().isNull(), button.picture);
        if (button.picture) {
            EXPECT_EQ(widget->iconSize(), QSize(32, 32));
        }
    }
    struct Label {
        const char* name;
        const char* caption;
        double left, top;
    };
    const Label labels[] = {
        {"Label1", "コンピュータ名", 210, 300},
        {"Label3", "IPアドレス", 210, 600},
        {"Label2", "MACアドレス", 210, 900},
    };
    for (const Label& label : labels) {
        SCOPED_TRACE(label.name);
        auto* widget = control<QLabel>(label.name);
        EXPECT_EQ(widget->text(), text(label.caption));
        EXPECT_EQ(widget->pos(), QPoint(twips::toPixels(label.left), twips::toPixels(label.top)));
        EXPECT_EQ(widget->size(), widget->sizeHint()) << "sized to its text";
    }
    for (const char* name : {"txtComputerName", "txtIPAddress", "txtMACAddress"}) {
        SCOPED_TRACE(name);
        auto* box = control<QLineEdit>(name);
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->focusPolicy() & Qt::TabFocus, 0) << "not a tab stop";
        EXPECT_EQ(box->palette().color(QPalette::Base), box->palette().color(QPalette::Button));
    }
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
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
    LoopbackPeer responder(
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
    LoopbackPeer silent;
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

// Alt with a letter never types into the target box: during a wait the access keys of the
// disabled buttons find no button, and the key must not reach the box as text. The keys come
// through the window system's queue, as a keyboard's do.
TEST_F(FrmNorvexTest, AccessKeysDuringAWaitLeaveTheTargetAlone) {
    LoopbackPeer silent;
    start({silent.port(), 60000});
    auto* address = control<QLineEdit>("txtAddress");
    address->setText(text("127.0.0.1"));
    QString duringWait;
    QTimer::singleShot(100, [&] {
        EXPECT_FALSE(control<QAbstractButton>("cmdButton0")->isEnabled());
        EXPECT_EQ(focused(), address);
        for (const Qt::Key key : {Qt::Key_S, Qt::Key_D, Qt::Key_Q}) {
            QTest::keyClick(window->windowHandle(), key, Qt::AltModifier);
        }
        QTest::qWait(200);
        duringWait = address->text();
        window->controller().Timer();  // the wait ends as after ten seconds
    });
    control<QAbstractButton>("cmdButton0")->click();
    EXPECT_EQ(duringWait, text("127.0.0.1"));
    EXPECT_EQ(window->panelText(2), text("レスポンスがありません！"));
    EXPECT_EQ(address->text(), text("127.0.0.1"));
    EXPECT_EQ(silent.requests().size(), 1u);
    EXPECT_EQ(window->descriptionWindow(), nullptr);

    // Idle, a letter without Alt still types.
    QTest::keyClick(window->windowHandle(), Qt::Key_Z);
    EXPECT_EQ(address->text(), text("127.0.0.1z"));
}

// A message wider than panel 2 shows elided on its one line, inside the panel and clear of
// the date panel, with the whole message as the panel's tooltip; a short one shows whole.
TEST_F(FrmNorvexTest, LongMessagesShowElidedWithTheWholeTextAsTooltip) {
    LoopbackPeer oversized({QByteArray(65507, 'x')});
    start({oversized.port(), 5000});
    control<QLineEdit>("txtAddress")->setText(text("127.0.0.1"));
    control<QAbstractButton>("cmdButton0")->click();
    const QString message = text("データがバッファより大きいので切りつめられました。");
    ASSERT_EQ(window->panelText(2), message);

    auto* panel = control<StatusMessagePanel>("StatusBar1Panel2");
    auto* date = control<QLabel>("StatusBar1Panel3");
    QApplication::processEvents();
    EXPECT_LT(panel->geometry().right(), date->geometry().left());
    const QString shown = panel->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(message.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_GT(shown.size(), 3) << "the panel shows more than the ellipsis";
    EXPECT_LE(QFontMetrics(panel->font()).horizontalAdvance(shown), panel->contentsRect().width());
    EXPECT_EQ(panel->toolTip(), message);
    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(readable->text(QAccessible::Name), message);

    window->controller().CloseQuerySocket();
    EXPECT_EQ(panel->shownText(), text("ソケットのクローズが完了しました！"));
    EXPECT_EQ(panel->toolTip(), QString());
}

// What a screen reader gets: every control's role and name (the result boxes named by
// their labels, the target box by its frame), the buttons' tooltips as their descriptions,
// and the list's rows and cells as a table.
TEST_F(FrmNorvexTest, ScreenReadersGetNamedControlsAndTheTable) {
    LoopbackPeer responder(
        {nbns_test::nodeStatusAnswer({{"HOST", 0x00, 0x0400}, {"LABGROUP", 0x1E, 0x8400}},
                                     {0x00, 0x0C, 0x29, 0x0A, 0x1B, 0x2C})});
    start({responder.port(), 5000});
    control<QLineEdit>("txtAddress")->setText(text("127.0.0.1"));
    control<QAbstractButton>("cmdButton0")->click();

    struct Named {
        const char* control;
        QAccessible::Role role;
        const char* name;
        const char* description;
    };
    const Named controls[] = {
        {"txtAddress", QAccessible::EditableText, "コンピュータ名 or IPアドレス", ""},
        {"cmdButton0", QAccessible::Button, "送信(S)", "NetBIOS情報を取得する"},
        {"cmdButton2", QAccessible::Button, "解説(D)", "実行結果の解説を表示する"},
        {"cmdButton1", QAccessible::Button, "終了(X)", "アプリケーションを終了する"},
        {"txtComputerName", QAccessible::EditableText, "コンピュータ名", ""},
        {"txtIPAddress", QAccessible::EditableText, "IPアドレス", ""},
        {"txtMACAddress", QAccessible::EditableText, "MACアドレス", ""},
        {"lstStatus", QAccessible::Tree, "実行結果", ""},
        {"StatusBar1Panel1", QAccessible::StaticText, "testhost", ""},
    };
    for (const Named& expected : controls) {
        SCOPED_TRACE(expected.control);
        QAccessibleInterface* readable =
            QAccessible::queryAccessibleInterface(control<QWidget>(expected.control));
        ASSERT_NE(readable, nullptr);
        EXPECT_EQ(readable->role(), expected.role);
        EXPECT_EQ(readable->text(QAccessible::Name), text(expected.name));
        EXPECT_EQ(readable->text(QAccessible::Description), text(expected.description));
    }
    QAccessibleInterface* result =
        QAccessible::queryAccessibleInterface(control<QWidget>("txtMACAddress"));
    EXPECT_EQ(result->text(QAccessible::Value), text("000C290A1B2C"));
    EXPECT_TRUE(result->state().readOnly);

    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(control<QWidget>("lstStatus"));
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 4);
    const char* cells[2][4] = {{"HOST           ", "<00>", "UNIQUE", "Registered"},
                               {"LABGROUP       ", "<1E>", "GROUP", "Registered"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            ASSERT_NE(cell, nullptr) << row << "," << column;
            EXPECT_EQ(cell->text(QAccessible::Name), text(cells[row][column]));
        }
    }
    const char* headers[] = {"Name", "    ", "Type", "Status"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(table->columnDescription(column), text(headers[column]));
    }
}

// A new answer opens at its first row, even after the previous one was scrolled down.
TEST_F(FrmNorvexTest, ANewAnswerOpensAtTheTop) {
    std::vector<nbns_test::AnswerEntry> many;
    for (int i = 0; i < 255; ++i) {
        many.push_back({QByteArray("HOST") + QByteArray::number(i), 0x20, 0x0400});
    }
    LoopbackPeer responder({nbns_test::nodeStatusAnswer(many)});
    start({responder.port(), 5000});
    control<QLineEdit>("txtAddress")->setText(text("127.0.0.1"));
    auto* list = control<QTreeWidget>("lstStatus");
    control<QAbstractButton>("cmdButton0")->click();
    ASSERT_EQ(list->topLevelItemCount(), 255);
    list->scrollToBottom();
    QApplication::processEvents();
    ASSERT_GT(list->verticalScrollBar()->value(), 0);

    control<QAbstractButton>("cmdButton0")->click();
    ASSERT_EQ(list->topLevelItemCount(), 255);
    QApplication::processEvents();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    const QRect first = list->visualItemRect(list->topLevelItem(0));
    EXPECT_TRUE(list->viewport()->rect().contains(first)) << "the first row is out of view";
}

// The widest Latin names, in both types and every state, `count` rows of them.
std::vector<nbns_test::AnswerEntry> widestLatinRows(int count) {
    const std::uint16_t flags[] = {0x0200, 0x0400, 0x0800, 0x1000, 0x8200, 0x8400, 0x8800, 0x9000};
    std::vector<nbns_test::AnswerEntry> rows;
    for (int row = 0; row < count; ++row) {
        rows.push_back({"WWWWWWWWWWWWWWW", 0xDD, flags[row % 8]});
    }
    return rows;
}

// Scrolled to its end, the list shows its last row whole, also where the horizontal scroll
// bar that the widest names bring takes the room of the last row that would otherwise fit
// (8 and 9 rows) and where the list scrolls down (10 and 16).
TEST_F(FrmNorvexTest, TheLastRowScrollsIntoFullView) {
    const int counts[] = {8, 9, 10, 16};
    std::vector<QByteArray> answers;
    for (int count : counts) {
        answers.push_back(nbns_test::nodeStatusAnswer(widestLatinRows(count)));
    }
    LoopbackPeer responder(answers, test_support::InTurn::Yes);
    start({responder.port(), 5000});
    control<QLineEdit>("txtAddress")->setText(text("127.0.0.1"));
    auto* list = control<QTreeWidget>("lstStatus");
    for (int count : counts) {
        SCOPED_TRACE(count);
        control<QAbstractButton>("cmdButton0")->click();
        ASSERT_EQ(list->topLevelItemCount(), count);
        QApplication::processEvents();
        EXPECT_GT(list->horizontalScrollBar()->maximum(), 0) << "the names fit the list";
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QApplication::processEvents();
        const QRect last = list->visualItemRect(list->topLevelItem(count - 1));
        EXPECT_TRUE(last.top() >= 0 && last.bottom() < list->viewport()->height())
            << "the last row at " << last.top() << ".." << last.bottom() << " in a view "
            << list->viewport()->height() << " high";
    }
}

// A cell that the list cannot show whole, out of view in part or narrowed by the user, has
// its whole text as its tooltip; a cell shown whole has none.
TEST_F(FrmNorvexTest, CutCellsHaveTheirWholeTextAsTooltip) {
    LoopbackPeer responder({nbns_test::nodeStatusAnswer(widestLatinRows(4))});
    start({responder.port(), 5000});
    control<QLineEdit>("txtAddress")->setText(text("127.0.0.1"));
    control<QAbstractButton>("cmdButton0")->click();
    auto* list = control<QTreeWidget>("lstStatus");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    QApplication::processEvents();

    // The tooltip where the mouse comes to rest near the left edge of a cell.
    const auto tipAt = [&](int row, int column) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QRect cell = list->visualRect(list->model()->index(row, column));
        const QPoint at(cell.left() + 4, cell.center().y());
        QHelpEvent rest(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &rest);
        QApplication::processEvents();
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QRect status = list->visualRect(list->model()->index(0, 3));
    ASSERT_FALSE(list->viewport()->rect().contains(status))
        << "the states fit the list, which this test needs";
    ASSERT_LT(status.left(), list->viewport()->width());
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(tipAt(row, 3), list->topLevelItem(row)->text(3));
    }
    EXPECT_EQ(tipAt(0, 1), QString()) << "a suffix shown whole";

    list->header()->resizeSection(0, list->header()->sectionSize(0) / 2);
    EXPECT_EQ(tipAt(1, 0), text("WWWWWWWWWWWWWWW")) << "a name in a narrowed column";
}

// The list's context menu: "コピー(&C)" copies the rows picked with the mouse (a click, a
// Ctrl+click) and "すべてコピー(&A)" every row, into the clipboard, as lines of name, suffix,
// type and state separated by tabs; the focus stays in the target box and the list as it
// was. On an empty list, and with no row picked, what has nothing to copy is disabled.
TEST_F(FrmNorvexTest, ContextMenuCopiesThePickedRowsOrAllRows) {
    LoopbackPeer responder({nbns_test::nodeStatusAnswer(
        {{"HOST", 0x00, 0x0400}, {"LABGROUP", 0x1E, 0x8800}, {"HOST", 0x20, 0x0200}})});
    start({responder.port(), 5000});
    auto* list = control<QTreeWidget>("lstStatus");
    auto* address = control<QLineEdit>("txtAddress");
    // Right-clicks in the list at `at` (viewport pixels): what the menu offers, with each
    // item's state, then presses `key` in it.
    const auto menuAt = [&](QPoint at, Qt::Key key) {
        QStringList offered;
        QTimer::singleShot(100, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (const QAction* item : menu->actions()) {
                offered << item->text() + (item->isEnabled() ? QString() : text(" (disabled)"));
            }
            QTest::keyClick(menu, key);
        });
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          list->viewport()->mapTo(window.get(), at));
        return offered;
    };
    const auto rowAt = [&](int row) {
        return list->visualItemRect(list->topLevelItem(row)).center();
    };
    QGuiApplication::clipboard()->setText(text("before"));
    EXPECT_EQ(menuAt({20, 20}, Qt::Key_Escape),
              QStringList({text("コピー(&C) (disabled)"), text("すべてコピー(&A) (disabled)")}));

    address->setText(text("127.0.0.1"));
    control<QAbstractButton>("cmdButton0")->click();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(menuAt(rowAt(2) + QPoint(0, 60), Qt::Key_Escape),
              QStringList({text("コピー(&C) (disabled)"), text("すべてコピー(&A)")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text("before"));

    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      list->viewport()->mapTo(window.get(), rowAt(0)));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::ControlModifier,
                      list->viewport()->mapTo(window.get(), rowAt(2)));
    EXPECT_EQ(focused(), address);
    const QString rows[] = {text("HOST           \t<00>\tUNIQUE\tRegistered\n"),
                            text("LABGROUP       \t<1E>\tGROUP\tName Conflict\n"),
                            text("HOST           \t<20>\tUNIQUE\tPermanent Name\n")};
    EXPECT_EQ(menuAt(rowAt(2), Qt::Key_C),
              QStringList({text("コピー(&C)"), text("すべてコピー(&A)")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), rows[0] + rows[2]);
    menuAt(rowAt(2), Qt::Key_A);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), rows[0] + rows[1] + rows[2]);

    EXPECT_EQ(focused(), address);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(0), text("LABGROUP       "));
}

// The program's message boxes carry its icon for their title bar, as its windows do.
TEST_F(FrmNorvexTest, MessageBoxesCarryTheProgramIcon) {
    start();
    QtMessageBoxes shown;
    QImage icon;
    QTimer::singleShot(100, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            icon = box->windowIcon().pixmap(32, 32).toImage();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    shown.show(text("IPアドレスが不正です！"), platform::BoxIcon::Warning, text("Norvex"));
    ASSERT_FALSE(icon.isNull()) << "the box has no icon";
    EXPECT_EQ(icon, window->windowIcon().pixmap(32, 32).toImage());
}

// A query started with the mouse leaves the focus on "送信(&S)"; disabling it must not hand
// the focus to "終了(&X)", where Enter or Space would end the program.
TEST_F(FrmNorvexTest, KeysDuringAQueryStartedWithTheMouseDoNotEndTheProgram) {
    LoopbackPeer silent;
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

// The File menu as the user gets it: one menu, its items in order with their captions,
// the separator a plain line, and each item reaching its command when chosen by keyboard.
TEST_F(FrmNorvexTest, FileMenuAsBuilt) {
    start();
    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), text("ファイル(&F)"));
    QMenu* file = menus[0]->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->objectName(), text("mnuFile"));

    const QList<QAction*> items = file->actions();
    const char* captions[] = {"終了(&X)", "", "解説(&D)...", "ヘルプ(&H)...",
                              "バージョン情報(&A)..."};
    ASSERT_EQ(items.size(), 5);
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(items[index]->objectName(), QStringLiteral("mnuFileItem%1").arg(index));
        EXPECT_EQ(items[index]->text(), text(captions[index]));
        EXPECT_EQ(items[index]->isSeparator(), index == 1);
        EXPECT_TRUE(items[index]->isEnabled());
    }
    // What a screen reader gets for the separator: a separator, no text.
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(file);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->childCount(), 5);
    EXPECT_EQ(menu->child(1)->role(), QAccessible::Separator);
    EXPECT_EQ(menu->child(1)->text(QAccessible::Name), QString());
    EXPECT_EQ(menu->child(2)->text(QAccessible::Name), text("解説(D)..."));

    // The separator does nothing, even when triggered.
    items[1]->trigger();
    EXPECT_EQ(window->descriptionWindow(), nullptr);
    EXPECT_TRUE(help.calls.empty());

    const auto choose = [&](Qt::Key key) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window->windowHandle(), Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), key);
    };
    choose(Qt::Key_H);
    EXPECT_TRUE(QTest::qWaitFor([&] { return help.calls.size() == 1; }));
    EXPECT_EQ(help.calls.at(0).command, platform::HELP_CONTENTS);

    choose(Qt::Key_D);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->descriptionWindow() != nullptr; }));

    bool aboutOpened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget())) {
            aboutOpened = true;
            closer.stop();
            QTest::keyClick(about, Qt::Key_Escape);
        }
    });
    closer.start(50);
    choose(Qt::Key_A);
    EXPECT_TRUE(QTest::qWaitFor([&] { return aboutOpened; }));
    EXPECT_FALSE(programEnd.ended());

    choose(Qt::Key_X);
    EXPECT_TRUE(QTest::qWaitFor([&] { return programEnd.ended(); }));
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

// The widest rows an answer can bring: 15-character names in capitals, in code page 932
// (seven double-byte characters and one single-byte one, fifteen half-width katakana),
// names drawn with underscores, both types and every state. Fillers bring the suffixes
// from `firstFiller` on that no other row has, up to 255 rows.
std::vector<nbns_test::AnswerEntry> widestEntries(int firstFiller) {
    using nbns_test::cp932;
    std::vector<nbns_test::AnswerEntry> entries = {
        {"FIFTEENCHARSNAM", 0x00, 0x0400},
        {cp932(text("日本語名前表示A")), 0x20, 0x8600},
        {cp932(text("ﾆﾎﾝｺﾞﾃｽﾄﾒｲｼｮｳﾃ")), 0x1D, 0x0800},
        {"\x01\x02__MSBROWSE__\x02", 0x01, 0x8400},
        {"_______________", 0x03, 0x0200},
        {"WORKGROUP", 0x1E, 0x9000},
        {"IS~FIFTEENCHARS", 0xDD, 0x0000},
        {"INet~Services", 0x1C, 0x8400},
        {"QUIETHOST", 0xBB, 0x6000},
    };
    std::vector<bool> used(256);
    for (const auto& entry : entries) {
        used[entry.suffix] = true;
    }
    for (int suffix = firstFiller; suffix < 256 && entries.size() < 255; ++suffix) {
        if (!used[static_cast<std::size_t>(suffix)]) {
            entries.push_back({"FILLER", static_cast<std::uint8_t>(suffix), 0x0400});
        }
    }
    return entries;
}

// Every cell of the list shows whole: the toolkit's own size for the cell and the text's
// width in the list's font with the cell margins both fit the column, and the column lies
// inside the visible part of the list, with nothing to scroll sideways to.
void expectEveryCellWhole(QTreeWidget* list) {
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
    const int viewportWidth = list->viewport()->width();
    const QFontMetrics metrics(list->font());
    const int margins =
        2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int column = 0; column < list->columnCount(); ++column) {
        SCOPED_TRACE(column);
        const QHeaderView* header = list->header();
        EXPECT_LE(header->sectionSizeHint(column), header->sectionSize(column));
        EXPECT_GE(header->sectionViewportPosition(column), 0);
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                  viewportWidth);
    }
    QStringList cut;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        for (int column = 0; column < list->columnCount(); ++column) {
            const QModelIndex index = list->model()->index(row, column);
            const QRect cell = list->visualRect(index);
            const QString shown = list->topLevelItem(row)->text(column);
            // Trailing spaces are not drawn, so they need no room.
            QString drawn = shown;
            while (drawn.endsWith(u' ')) {
                drawn.chop(1);
            }
            if (list->sizeHintForIndex(index).width() > cell.width() ||
                metrics.horizontalAdvance(drawn) + margins > cell.width() || cell.left() < 0 ||
                cell.right() > viewportWidth - 1) {
                cut << QStringLiteral("'%1' (%2 px from %3 in %4 px)")
                           .arg(shown)
                           .arg(metrics.horizontalAdvance(drawn) + margins)
                           .arg(cell.left())
                           .arg(cell.width());
            }
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.size()
                               << " cells cut: " << cut.join(u", ").left(600).toStdString();
}

// Pixel rows of a text's glyphs: drawn alone with room all round, and as the list shows it.
std::vector<int> inkRows(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                rows.push_back(y);
            }
        }
    }
    return rows;
}
std::size_t freeInk(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() * 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, metrics.height() * 2, text);
    painter.end();
    return inkRows(image).size();
}

struct FontCase {
    const char* name;
    const char* family;  // null: the system's default font
};

void PrintTo(const FontCase& row, std::ostream* out) {
    *out << row.name;
}

class NameListInFont : public FrmNorvexTest, public ::testing::WithParamInterface<FontCase> {
protected:
    void SetUp() override {
        if (GetParam().family != nullptr) {
            QFont font = QApplication::font();
            font.setFamilies({QString::fromUtf8(GetParam().family)});
            QApplication::setFont(font);
            // The window's font must really be that one, not a fallback.
            ASSERT_NE(QFontInfo(font).family(), QFontInfo(saved_).family())
                << GetParam().family << " is not installed (scripts/setup.sh --test)";
        }
    }
    void TearDown() override { QApplication::setFont(saved_); }

    const QFont saved_ = QApplication::font();
};

TEST_P(NameListInFont, EveryCellOfTheWidestAnswersShowsWhole) {
    // Two answers between them list all 256 suffixes.
    const std::vector<std::vector<nbns_test::AnswerEntry>> answers = {widestEntries(0),
                                                                      widestEntries(0x80)};
    LoopbackPeer responder(
        {nbns_test::nodeStatusAnswer(answers[0]), nbns_test::nodeStatusAnswer(answers[1])},
        test_support::InTurn::Yes);
    start({responder.port(), 5000});
    auto* list = control<QTreeWidget>("lstStatus");
    // At start-up the headers show whole without sideways scrolling.
    expectEveryCellWhole(list);

    control<QLineEdit>("txtAddress")->setText(text("127.0.0.1"));
    for (const auto& answer : answers) {
        control<QAbstractButton>("cmdButton0")->click();
        ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(answer.size()))
            << window->panelText(2).toStdString();
        QApplication::processEvents();
        expectEveryCellWhole(list);
    }

    // Underscores lie on or below the font's last pixel row: the row draws all of them and
    // keeps a pixel row free below them.
    list->scrollToTop();
    ASSERT_EQ(list->topLevelItem(4)->text(0), text("_______________"));
    const QRect cell = list->visualRect(list->model()->index(4, 0));
    const std::vector<int> drawn = inkRows(list->viewport()->grab(cell).toImage());
    const std::size_t whole = freeInk(list->font(), text("_______________"));
    ASSERT_GT(whole, 0u);
    EXPECT_GE(drawn.size() * 10, whole * 9) << "underscores cut off by the row";
    ASSERT_FALSE(drawn.empty());
    EXPECT_LT(*std::max_element(drawn.begin(), drawn.end()), cell.height() - 1)
        << "underscores on the row's last pixel row";
}

INSTANTIATE_TEST_SUITE_P(Fonts, NameListInFont,
                         ::testing::Values(FontCase{"DefaultFont", nullptr},
                                           FontCase{"JapaneseFont", "Noto Sans CJK JP"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Qt's own texts follow the user's language through the system's translations of Qt;
// the window's own texts stay as they are.
struct QtTextsCase {
    const char* label;
    const char* locale;
    const char* copy;
    const char* selectAll;
};

class QtTextsInLocale : public FrmNorvexTest, public ::testing::WithParamInterface<QtTextsCase> {};

TEST_P(QtTextsInLocale, ResultBoxMenuInTheUsersLanguage) {
    QTranslator qtTexts;
    installQtTranslations(qtTexts, QLocale(QLatin1StringView(GetParam().locale)));
    start();
    auto* box = control<QLineEdit>("txtComputerName");
    ASSERT_TRUE(box->isReadOnly());
    box->setText(text("HOST01"));
    const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    QStringList shown;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            shown.append(action->text().section(u'\t', 0, 0));
        }
    }
    EXPECT_EQ(shown, QStringList({text(GetParam().copy), text(GetParam().selectAll)}));
    EXPECT_EQ(window->windowTitle(), text("Norvex"));
    EXPECT_EQ(control<QAbstractButton>("cmdButton0")->text(), text("送信(&S)"));
}

INSTANTIATE_TEST_SUITE_P(Locales, QtTextsInLocale,
                         ::testing::Values(QtTextsCase{"Japanese", "ja_JP", "コピー(&C)",
                                                       "すべてを選択"},
                                           QtTextsCase{"Default", "C", "&Copy", "Select All"}),
                         [](const auto& row) { return std::string(row.param.label); });

TEST(HelpFilePathTest, OneSeparatorBeforeTheFileName) {
    EXPECT_EQ(basNorvex::HelpFilePath(QStringLiteral("/")), QStringLiteral("/Norvex.hlp"));
    EXPECT_EQ(basNorvex::HelpFilePath(QStringLiteral("/opt/norvex")),
              QStringLiteral("/opt/norvex/Norvex.hlp"));
    EXPECT_EQ(basNorvex::HelpFilePath(QStringLiteral("/opt/norvex/")),
              QStringLiteral("/opt/norvex/Norvex.hlp"));
}

}  // namespace
