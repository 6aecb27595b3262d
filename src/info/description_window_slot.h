#pragma once

// The main window's hold on its reference window: at most one instance, open or hidden.

#include <QPointer>

#include "info/frm_description.h"

class DescriptionWindowSlot {
public:
    explicit DescriptionWindowSlot(QWidget* mainWindow) : mainWindow_(mainWindow) {}
    ~DescriptionWindowSlot() { close(); }
    DescriptionWindowSlot(const DescriptionWindowSlot&) = delete;
    DescriptionWindowSlot& operator=(const DescriptionWindowSlot&) = delete;

    // Closes the instance there is (open or hidden), then creates a new one, which places
    // itself against the main window's current position, and shows it modeless.
    void open();
    // When the main window is minimized; nothing shows it again but the next open().
    void hide();
    // When the main window closes; also an instance that is hidden.
    void close();

    frmDescription* window() const { return window_; }

private:
    QWidget* mainWindow_;
    QPointer<frmDescription> window_;
};
