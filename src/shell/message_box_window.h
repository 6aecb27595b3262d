#pragma once

#include "platform/message_boxes.h"

// The window program's message boxes: modal, one OK button.
class QtMessageBoxes final : public platform::MessageBoxes {
public:
    void show(const QString& text, platform::BoxIcon icon, const QString& title) override;
};
