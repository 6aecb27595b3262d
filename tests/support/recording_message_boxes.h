#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/message_boxes.h"

namespace test_support {

// Records every message box instead of showing it and returns at once, as if the user
// had pressed OK. It is the program's message box service while it lives.
// `onShow` runs when a box is shown, for tests that look at the program's state at that
// moment (for instance the pointer shape before an error box).
class RecordingMessageBoxes final : public platform::MessageBoxes {
public:
    struct Box {
        QString text;
        platform::BoxIcon icon = platform::BoxIcon::None;
        QString title;
    };

    void show(const QString& text, platform::BoxIcon icon, const QString& title) override {
        boxes.push_back({text, icon, title});
        if (onShow) {
            onShow(boxes.back());
        }
    }

    std::vector<Box> boxes;
    std::function<void(const Box&)> onShow;

private:
    platform::Override<platform::MessageBoxes> installed_{*this};
};

}  // namespace test_support
