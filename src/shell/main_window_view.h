#pragma once

// What the query and the socket-layer procedures need of the main window: its controls,
// reached through this narrow interface so that every outcome can be driven and checked
// without pixels.

#include <QString>

#include "query/name_texts.h"

class QObject;

namespace basNetBios {

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    virtual QString targetText() const = 0;  // txtAddress
    virtual void focusTarget() = 0;
    virtual void setSendEnabled(bool enabled) = 0;         // cmdButton(0)
    virtual void setDescriptionEnabled(bool enabled) = 0;  // cmdButton(2)
    virtual void startQueryTimer(int intervalMs) = 0;      // tmrInterval
    virtual void stopQueryTimer() = 0;
    virtual void setStatusMessage(const QString& text) = 0;  // status panel 2

    virtual void clearNames() = 0;  // lstStatus
    virtual void addName(const NameRow& row) = 0;
    virtual void setComputerName(const QString& text) = 0;  // txtComputerName
    virtual void setIPAddress(const QString& text) = 0;     // txtIPAddress
    virtual void setMACAddress(const QString& text) = 0;    // txtMACAddress

    // The hidden text box PortData, to which the query socket's read notifications go.
    virtual QObject* notificationWindow() = 0;
    // Closes the main window; its unload handler ends the program.
    virtual void closeWindow() = 0;
};

}  // namespace basNetBios
