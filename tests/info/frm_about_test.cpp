#include "info/frm_about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <ostream>

#include "product/application.h"
#include "support/fixed_memory_status.h"
#include "support/recording_message_boxes.h"
#include "support/recording_pointer.h"
#include "support/recording_program_launcher.h"
#include "support/test_registry.h"

namespace {

using platform::PointerShape;

// The offscreen platform does not activate a window that opens over an active one, as a
// desktop does.
void activate(QWidget& window) {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }));
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        main_.setFixedSize(364, 400);
        main_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    test_support::FixedMemoryStatus memory_{536'330'240};
    QWidget main_;
};

TEST_F(AboutBox, LoadSetsTheTextsInOrder) {
    test_support::RecordingPointer pointer;
    frmAbout box(&main_);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Norvexのﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(box.lblTitle->text(), QStringLiteral("Norvex"));
    EXPECT_EQ(box.lblVersion->text(), QStringLiteral("Version 1.4.0"));
    EXPECT_EQ(box.lblCopyright->text(), norvex::kLegalCopyright);
    EXPECT_EQ(box.lblDescription->text(), QStringLiteral("この製品はフリーソフトウェアです。"));
    EXPECT_EQ(box.lblDisclaimer->text(), QStringLiteral("Windowsが使用できる物理ﾒﾓﾘ: 523,760 KB"));
    EXPECT_FALSE(box.picIcon->pixmap().isNull());
    EXPECT_EQ(box.picIcon->size(), QSize(32, 32));
    EXPECT_EQ(pointer.history,
              (std::vector<PointerShape>{PointerShape::Hourglass, PointerShape::Default}));
}

TEST_F(AboutBox, ControlsAndWindowKind) {
    frmAbout box(&main_);
    EXPECT_EQ(box.size(), QSize(410, 193));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_EQ(box.lblTitle->geometry(), QRect(68, 16, 321, 13));
    EXPECT_EQ(box.lblVersion->pos(), QPoint(68, 32));
    EXPECT_EQ(box.lblVersion->width(), 321);
    EXPECT_EQ(box.lblCopyright->geometry(), QRect(68, 48, 321, 13));
    EXPECT_EQ(box.lblDescription->geometry(), QRect(68, 64, 321, 45));
    EXPECT_EQ(box.lblDisclaimer->geometry(), QRect(68, 128, 218, 52));
    EXPECT_EQ(box.cmdOK->geometry(), QRect(300, 128, 92, 23));
    EXPECT_EQ(box.cmdSysInfo->geometry(), QRect(300, 156, 92, 23));
    EXPECT_EQ(box.cmdSysInfo->text(), QStringLiteral("ｼｽﾃﾑ情報(&S)..."));
    EXPECT_EQ(box.Line1[1]->geometry(), QRect(68, 119, 324, 1));
    EXPECT_EQ(box.Line1[0]->geometry(), QRect(68, 120, 324, 2));
    EXPECT_TRUE(box.cmdOK->isDefault());
    for (const char* name : {"picIcon", "lblTitle", "lblVersion", "lblCopyright", "lblDescription",
                             "lblDisclaimer", "cmdOK", "cmdSysInfo"}) {
        EXPECT_NE(box.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    }

    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(box.parentWidget(), &main_) << "owned: no task-bar button of its own";
    EXPECT_TRUE(box.isModal());
}

TEST_F(AboutBox, PlacedInTheUpperCentreOfTheScreen) {
    // The offscreen screen is 800 x 800 pixels and frames windows with 2 pixels all round:
    // the box's outer size is 414 x 197, so its frame goes to 400 - 207 = 193 and
    // 800 x 0.425 - 98.5 = 241.5, rounded to 242.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
    ASSERT_EQ(main_.frameGeometry().size() - main_.size(), QSize(4, 4));
    frmAbout box(&main_);
    EXPECT_EQ(box.pos(), QPoint(193, 242));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.frameGeometry(), QRect(193, 242, 414, 197));
}

struct KeyCase {
    const char* name;
    Qt::Key key;
};

void PrintTo(const KeyCase& row, std::ostream* out) {
    *out << row.name;
}

class AboutBoxKeys : public AboutBox, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AboutBoxKeys, CloseTheBox) {
    frmAbout box(&main_);
    box.show();
    activate(box);
    EXPECT_EQ(QApplication::focusWidget(), box.cmdOK) << "OK has the focus when it opens";
    QTest::keyClick(&box, GetParam().key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutBoxKeys,
                         ::testing::Values(KeyCase{"Enter", Qt::Key_Return},
                                           KeyCase{"Esc", Qt::Key_Escape}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AboutBox, ShowModalBlocksTheOtherWindowsUntilClosed) {
    auto* button = new QPushButton(QStringLiteral("other"), &main_);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    QWidget* modal = nullptr;
    bool sawFocusOnOK = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }));
        modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<frmAbout*>(modal);
        ASSERT_NE(box, nullptr);
        activate(*box);
        sawFocusOnOK = QApplication::focusWidget() == box->cmdOK;
        // Through the window system, where modality applies.
        QTest::mouseClick(main_.windowHandle(), Qt::LeftButton, {},
                          button->mapTo(&main_, button->rect().center()));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    frmAbout::ShowModal(&main_);
    EXPECT_NE(modal, nullptr);
    EXPECT_TRUE(sawFocusOnOK);
    EXPECT_EQ(clicks, 0) << "the main window took no input while the box was open";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::mouseClick(main_.windowHandle(), Qt::LeftButton, {},
                      button->mapTo(&main_, button->rect().center()));
    EXPECT_EQ(clicks, 1);
}

TEST_F(AboutBox, SystemInfoButtonLaunchesAndTheBoxStaysOpen) {
    test_support::TestRegistry registry;
    registry.machine->setText(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                              QStringLiteral("PATH"), QStringLiteral("/opt/tools/sysinfo"));
    test_support::RecordingProgramLauncher launcher;
    test_support::RecordingMessageBoxes boxes;
    frmAbout box(&main_);
    box.show();
    activate(box);
    QTest::mouseClick(box.cmdSysInfo, Qt::LeftButton);
    EXPECT_EQ(launcher.started, QStringList{QStringLiteral("/opt/tools/sysinfo")});
    EXPECT_TRUE(box.isVisible());

    launcher.starts = false;
    QTest::keyClick(&box, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }));
    EXPECT_TRUE(box.isVisible());

    // Enter presses the focused button, as on the main window.
    box.cmdSysInfo->setFocus();
    launcher.starts = true;
    QTest::keyClick(box.cmdSysInfo, Qt::Key_Return);
    EXPECT_EQ(launcher.started.size(), 3);
    EXPECT_TRUE(box.isVisible());
}

}  // namespace
