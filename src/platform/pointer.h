#pragma once

#include "platform/service.h"

namespace platform {

enum class PointerShape { Default, Hourglass };

// The application's mouse pointer. Setting the shape it already has changes nothing.
class Pointer {
public:
    virtual ~Pointer() = default;
    virtual void set(PointerShape shape) = 0;
    virtual PointerShape shape() const = 0;
};

inline void setPointer(PointerShape shape) {
    current<Pointer>().set(shape);
}

}  // namespace platform
