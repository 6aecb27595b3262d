#include "shell/port_data_box.h"

#include "platform/socket_notification_event.h"
#include "ui_common/twips.h"

namespace {
constexpr int kLeftButton = 1;
}

PortDataBox::PortDataBox(QWidget* parent) : QLineEdit(parent) {}

bool PortDataBox::event(QEvent* event) {
    if (event->type() != platform::SocketNotificationEvent::eventType()) {
        return QLineEdit::event(event);
    }
    const auto* notification = static_cast<platform::SocketNotificationEvent*>(event);
    if (notification->message() == platform::WM_LBUTTONUP && mouseUp_) {
        const platform::SocketNotification& n = notification->notification();
        mouseUp_(kLeftButton, 0, static_cast<float>(twips::fromPixels(n.event())),
                 static_cast<float>(twips::fromPixels(n.error())));
    }
    return true;
}
