#pragma once

#include <QString>

#include "platform/service.h"

namespace platform {

enum class BoxIcon { None, Warning };

// Every message box the program shows: one OK button, modal, returns when closed.
// The window program installs its implementation at start-up (a QMessageBox);
// tests install a recorder.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void show(const QString& text, BoxIcon icon, const QString& title) = 0;
};

inline void showMessageBox(const QString& text, BoxIcon icon, const QString& title) {
    current<MessageBoxes>().show(text, icon, title);
}

}  // namespace platform
