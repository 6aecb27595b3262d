#include "sockets/app_error.h"

#include "platform/message_boxes.h"
#include "platform/pointer.h"
#include "product/application.h"

namespace basWSock {

void ShowAppError(const QString& text) {
    platform::setPointer(platform::PointerShape::Default);
    platform::showMessageBox(QStringLiteral("アプリケーションエラー！\r\n") + text,
                             platform::BoxIcon::Warning, norvex::kApplicationTitle);
}

}  // namespace basWSock
