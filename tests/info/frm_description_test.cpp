#include "info/frm_description.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <optional>
#include <vector>

#include "info/description_window_slot.h"
#include "info/name_reference.h"
#include "shell/bas_norvex.h"
#include "support/recording_message_boxes.h"
#include "support/recording_pointer.h"
#include "ui_common/twips.h"

namespace {

using platform::PointerShape;

// The offscreen screen is 800 x 800 pixels at 96 dpi: 15 twips a pixel.
class DescriptionWindow : public ::testing::Test {
protected:
    void SetUp() override {
        main_.setWindowTitle(QStringLiteral("main"));
        main_.setFixedSize(200, 400);
        main_.move(50, 40);
        main_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
        screen_ = QGuiApplication::primaryScreen()->geometry();
        frame_ = main_.frameGeometry().size() - main_.size();
    }

    int mainOuterWidth() const { return main_.frameGeometry().width(); }
    QSize referenceOuterSize() const { return QSize(498, 472) + frame_; }

    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget main_;
    QRect screen_;
    QSize frame_;
};

bool destroyed(const QPointer<frmDescription>& window) {
    return QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    });
}

TEST_F(DescriptionWindow, LoadsCaptionTextsAndControls) {
    test_support::RecordingPointer pointer;
    auto* window = new frmDescription(&main_);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Norvex - 解説"));
    EXPECT_EQ(window->lblDescription1->text(), basNetBios::NameReferenceUpperText());
    EXPECT_EQ(window->lblDescription2->text(), basNetBios::NameReferenceLowerText());
    EXPECT_EQ(window->lblDescription1->text().split(QStringLiteral("\r\n")).size(), 24);
    EXPECT_EQ(window->lblDescription2->text().split(QStringLiteral("\r\n")).size(), 12);
    EXPECT_EQ(pointer.history,
              (std::vector<PointerShape>{PointerShape::Hourglass, PointerShape::Default}));

    EXPECT_EQ(window->size(), QSize(498, 472));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
    EXPECT_EQ(window->Frame1->title(), QStringLiteral("NetBIOS名について"));
    EXPECT_EQ(window->Frame1->geometry(), QRect(6, 6, 485, 457));
    EXPECT_EQ(window->cmdClose->text(), QStringLiteral("閉じる(&C)"));
    EXPECT_EQ(window->cmdClose->geometry(), QRect(416, 14, 61, 23));
    EXPECT_TRUE(window->cmdClose->isDefault());
    EXPECT_EQ(window->lblDescription1->geometry(), QRect(10, 16, 469, 293));
    EXPECT_EQ(window->lblDescription2->geometry(), QRect(10, 304, 469, 151));
    for (const char* name : {"Frame1", "cmdClose", "lblDescription1", "lblDescription2"}) {
        EXPECT_NE(window->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    }

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window->parentWidget(), nullptr) << "no owner: a task-bar button of its own";
    EXPECT_EQ(window->windowType(), Qt::Window) << "not a dialog, which would be transient";
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    delete window;
}

// The dark pixels of a picture: text drawn in black on the window's colour.
std::vector<QPoint> ink(const QImage& picture) {
    std::vector<QPoint> dark;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < 128) {
                dark.emplace_back(x, y);
            }
        }
    }
    return dark;
}

// The ink of one line drawn alone in the label's font and colours, relative to its baseline.
std::vector<QPoint> lineInk(const QLabel* label, const QString& line) {
    const QFontMetrics metrics(label->font());
    QImage picture(label->width() + 50, 3 * metrics.lineSpacing(), QImage::Format_RGB32);
    picture.fill(label->palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.setFont(label->font());
    painter.setPen(label->palette().color(QPalette::WindowText));
    const int baseline = metrics.lineSpacing() + metrics.ascent();
    painter.drawText(label->contentsRect().left(), baseline, line);
    painter.end();
    std::vector<QPoint> dark = ink(picture);
    for (QPoint& point : dark) {
        point.ry() -= baseline;
    }
    return dark;
}

// The first baseline from `from` down at which the label shows all of the line's ink.
std::optional<int> baselineOf(const QImage& shown, const std::vector<QPoint>& line, int from) {
    for (int baseline = from; baseline < shown.height(); ++baseline) {
        const bool all = std::all_of(line.begin(), line.end(), [&](QPoint point) {
            const QPoint at(point.x(), baseline + point.y());
            return shown.rect().contains(at) && qGray(shown.pixel(at)) < 128;
        });
        if (all) {
            return baseline;
        }
    }
    return std::nullopt;
}

// In the program's window font, the default one and the Japanese one, the label shows every
// line of both tables whole, one below the other: each line's ink, drawn alone, is found in
// the label, lower than the line before it. The Japanese font spaces its lines wider than
// the labels allow, and its glyphs widen the lines of the default font that borrow them.
TEST_F(DescriptionWindow, EveryLineShowsInTheWindowFont) {
    const QFont saved = QApplication::font();
    for (const char* family : {"", "Noto Sans CJK JP"}) {
        SCOPED_TRACE(family);
        QFont font = saved;
        if (*family != '\0') {
            font.setFamilies({QString::fromUtf8(family)});
            ASSERT_EQ(QFontInfo(font).family(), QString::fromUtf8(family))
                << "not installed (scripts/setup.sh)";
        }
        QApplication::setFont(font);
        basNorvex::UseWindowFont();
        frmDescription window(&main_);
        for (QLabel* label : {static_cast<QLabel*>(window.lblDescription1),
                              static_cast<QLabel*>(window.lblDescription2)}) {
            const QImage shown = label->grab().toImage();
            const QStringList lines = label->text().split(QStringLiteral("\r\n"));
            int from = 0;
            for (const QString& line : lines) {
                const std::vector<QPoint> drawn = lineInk(label, line);
                ASSERT_FALSE(drawn.empty()) << line.toStdString();
                const std::optional<int> baseline = baselineOf(shown, drawn, from);
                ASSERT_TRUE(baseline.has_value())
                    << "not shown whole below the line before: " << line.toStdString();
                from = *baseline + 1;
            }
        }
    }
    QApplication::setFont(saved);
}

TEST_F(DescriptionWindow, OpensRightOfTheMainWindowWithTheSameTop) {
    frmDescription window(&main_);
    EXPECT_EQ(window.pos(), QPoint(50 + mainOuterWidth(), 40));
    EXPECT_EQ(main_.pos(), QPoint(50, 40));
    // Placed with the frame it gets when shown: the two frames touch.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.frameGeometry().left(), main_.frameGeometry().right() + 1);
    EXPECT_EQ(window.frameGeometry().top(), main_.frameGeometry().top());
}

TEST_F(DescriptionWindow, MovesTheMainWindowWhenThePairDoesNotFit) {
    main_.move(screen_.width() - mainOuterWidth() - 100, screen_.height() - 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main_.pos().y() == screen_.height() - 200; }));
    frmDescription window(&main_);
    const QSize outer = referenceOuterSize();
    const int top = screen_.height() - outer.height();
    EXPECT_EQ(window.pos(), QPoint(screen_.width() - outer.width(), top));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return main_.pos() == QPoint(screen_.width() - outer.width() - mainOuterWidth(), top);
    }));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.frameGeometry().right(), screen_.right());
    EXPECT_EQ(window.frameGeometry().bottom(), screen_.bottom());
}

TEST_F(DescriptionWindow, EnterClosesAndDestroysIt) {
    QPointer<frmDescription> window = new frmDescription(&main_);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(destroyed(window));
}

TEST_F(DescriptionWindow, CloseButtonClosesAndDestroysIt) {
    QPointer<frmDescription> window = new frmDescription(&main_);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::mouseClick(window->cmdClose, Qt::LeftButton);
    EXPECT_TRUE(destroyed(window));
}

TEST_F(DescriptionWindow, EscDoesNothing) {
    QPointer<frmDescription> window = new frmDescription(&main_);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::qWait(100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    delete window;
}

TEST_F(DescriptionWindow, LoadFailureGoesToTheApplicationErrorBox) {
    test_support::RecordingPointer pointer;
    test_support::RecordingMessageBoxes boxes;
    frmDescription window(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("アプリケーションエラー！\r\n")));
    EXPECT_GT(boxes.boxes[0].text.size(), 14);
    EXPECT_EQ(boxes.boxes[0].icon, platform::BoxIcon::Warning);
    EXPECT_EQ(pointer.shape(), PointerShape::Default);
    // The steps before the failure stay done, the ones after it are skipped.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Norvex - 解説"));
    EXPECT_TRUE(window.lblDescription1->text().isEmpty());
}

TEST_F(DescriptionWindow, SlotReplacesHidesAndClosesTheInstance) {
    DescriptionWindowSlot slot(&main_);
    slot.open();
    QPointer<frmDescription> first = slot.window();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());

    // A new opening closes the old instance and places the new one afresh.
    main_.move(80, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main_.pos() == QPoint(80, 60); }));
    slot.open();
    QPointer<frmDescription> second = slot.window();
    EXPECT_TRUE(destroyed(first));
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->pos(), QPoint(80 + mainOuterWidth(), 60));

    // Hidden when the main window is minimized; the next opening shows a new one.
    slot.hide();
    EXPECT_FALSE(second->isVisible());
    slot.open();
    EXPECT_TRUE(destroyed(second));
    QPointer<frmDescription> third = slot.window();
    ASSERT_FALSE(third.isNull());
    EXPECT_TRUE(third->isVisible());

    // Closing also takes a hidden instance away.
    slot.hide();
    slot.close();
    EXPECT_EQ(slot.window(), nullptr);
    EXPECT_TRUE(destroyed(third));
}

TEST_F(DescriptionWindow, SlotForgetsAWindowTheUserClosed) {
    DescriptionWindowSlot slot(&main_);
    slot.open();
    QPointer<frmDescription> window = slot.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(destroyed(window));
    EXPECT_EQ(slot.window(), nullptr);
    slot.close();
    slot.open();
    EXPECT_NE(slot.window(), nullptr);
}

}  // namespace
