#include "platform/message_boxes.h"

#include <cstdio>

namespace platform {
namespace {

// Used where no window program has installed its boxes (the command-line tool):
// the box's text goes to standard error instead.
class StandardErrorBoxes final : public MessageBoxes {
public:
    void show(const QString& text, BoxIcon, const QString& title) override {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
    }
};

}  // namespace

template <>
MessageBoxes& defaultService<MessageBoxes>() {
    static StandardErrorBoxes boxes;
    return boxes;
}

}  // namespace platform
