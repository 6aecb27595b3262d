#pragma once

#include <QEvent>

#include "platform/winsock.h"

namespace platform {

// The window message that WSAAsyncSelect posts, as a Qt event delivered to the window
// (a QObject) on the GUI thread.
class SocketNotificationEvent : public QEvent {
public:
    SocketNotificationEvent(unsigned message, SocketNotification notification)
        : QEvent(eventType()), message_(message), notification_(notification) {}

    static QEvent::Type eventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    unsigned message() const { return message_; }
    const SocketNotification& notification() const { return notification_; }

private:
    unsigned message_;
    SocketNotification notification_;
};

}  // namespace platform
