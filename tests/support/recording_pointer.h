#pragma once

#include <vector>

#include "platform/pointer.h"

namespace test_support {

// The application's pointer as a plain state, with every shape the program set, in order
// (repeated settings included). It is the program's pointer service while it lives.
class RecordingPointer final : public platform::Pointer {
public:
    void set(platform::PointerShape shape) override {
        shape_ = shape;
        history.push_back(shape);
    }
    platform::PointerShape shape() const override { return shape_; }

    std::vector<platform::PointerShape> history;

private:
    platform::PointerShape shape_ = platform::PointerShape::Default;
    platform::Override<platform::Pointer> installed_{*this};
};

}  // namespace test_support
