#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/socket_notification_event.h"
#include "shell/main_window_view.h"
#include "shell/query_controller.h"

namespace test_support {

// The main window as the query sees it, with every control reduced to its state, and the
// status panel's history kept. Read notifications reach the controller as the window
// delivers them: X and Y in twips (15 per pixel at 96 DPI).
class RecordingView final : public QObject, public basNetBios::MainWindowView {
public:
    QString target;
    bool targetFocused = false;
    bool sendEnabled = true;
    bool descriptionEnabled = true;
    bool timerRunning = false;
    int timerInterval = 0;
    QStringList statusHistory;
    std::vector<basNetBios::NameRow> names;
    QString computerName;
    QString ipAddress;
    QString macAddress;
    int closeRequests = 0;
    basNetBios::QueryController* controller = nullptr;
    // Runs after each status message is written, for tests that act at a given step.
    std::function<void(const QString&)> onStatus;
    // Runs when the query timer is started.
    std::function<void()> onTimerStart;
    // How often the target text has been read.
    mutable int targetReads = 0;

    QString status() const { return statusHistory.isEmpty() ? QString() : statusHistory.last(); }
    bool idle() const {
        return targetFocused && sendEnabled && descriptionEnabled && !timerRunning;
    }

    QString targetText() const override {
        ++targetReads;
        return target;
    }
    void focusTarget() override { targetFocused = true; }
    void setSendEnabled(bool enabled) override { sendEnabled = enabled; }
    void setDescriptionEnabled(bool enabled) override { descriptionEnabled = enabled; }
    void startQueryTimer(int intervalMs) override {
        timerRunning = true;
        timerInterval = intervalMs;
        timer_.start(intervalMs);
        if (onTimerStart) {
            onTimerStart();
        }
    }
    void stopQueryTimer() override {
        timerRunning = false;
        timer_.stop();
    }
    void setStatusMessage(const QString& text) override {
        statusHistory << text;
        if (onStatus) {
            onStatus(text);
        }
    }
    void clearNames() override { names.clear(); }
    void addName(const basNetBios::NameRow& row) override { names.push_back(row); }
    void setComputerName(const QString& text) override { computerName = text; }
    void setIPAddress(const QString& text) override { ipAddress = text; }
    void setMACAddress(const QString& text) override { macAddress = text; }
    QObject* notificationWindow() override { return this; }
    void closeWindow() override { ++closeRequests; }

    RecordingView() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { controller->Timer(); });
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != platform::SocketNotificationEvent::eventType()) {
            return QObject::event(e);
        }
        const auto& n = static_cast<platform::SocketNotificationEvent*>(e)->notification();
        controller->PortDataMouseUp(1, 0, static_cast<float>(n.event() * 15),
                                    static_cast<float>(n.error() * 15));
        return true;
    }

private:
    QTimer timer_;
};

}  // namespace test_support
