#include "sockets/app_error.h"

#include <gtest/gtest.h>

#include <QString>

#include "platform/message_boxes.h"
#include "platform/pointer.h"
#include "support/recording_message_boxes.h"
#include "support/recording_pointer.h"

namespace {

TEST(ShowAppError, RestoresThePointerThenShowsTheWarningBox) {
    test_support::RecordingPointer pointer;
    test_support::RecordingMessageBoxes boxes;
    pointer.set(platform::PointerShape::Hourglass);
    std::optional<platform::PointerShape> shapeWhileShown;
    boxes.onShow = [&](const auto&) { shapeWhileShown = pointer.shape(); };

    basWSock::ShowAppError(QStringLiteral("socket layer failed"));

    EXPECT_EQ(shapeWhileShown, platform::PointerShape::Default);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("アプリケーションエラー") + QChar(0xFF01) +
                                       QStringLiteral("\r\nsocket layer failed"));
    EXPECT_EQ(boxes.boxes[0].icon, platform::BoxIcon::Warning);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Norvex"));
}

TEST(ShowAppError, ShowsTheHeadingAloneForAnEmptyText) {
    test_support::RecordingPointer pointer;
    test_support::RecordingMessageBoxes boxes;
    basWSock::ShowAppError(QString());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("アプリケーションエラー！\r\n"));
}

}  // namespace
