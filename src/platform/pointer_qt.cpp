#include <QCursor>
#include <QGuiApplication>

#include "platform/pointer.h"

namespace platform {
namespace {

// Keeps at most one entry of our own on Qt's override-cursor stack.
class QtPointer final : public Pointer {
public:
    void set(PointerShape shape) override {
        if (shape == shape_) {
            return;
        }
        if (shape == PointerShape::Hourglass) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        } else {
            QGuiApplication::restoreOverrideCursor();
        }
        shape_ = shape;
    }
    PointerShape shape() const override { return shape_; }

private:
    PointerShape shape_ = PointerShape::Default;
};

}  // namespace

template <>
Pointer& defaultService<Pointer>() {
    static QtPointer pointer;
    return pointer;
}

}  // namespace platform
