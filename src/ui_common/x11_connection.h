#pragma once

// Qt's own connection to the X server, for what the toolkit does not say to the window
// manager the way the program needs; none on other window systems (Wayland, offscreen).

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace x11 {

inline xcb_connection_t* connection() {
    auto* application = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return application != nullptr ? application->connection() : nullptr;
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// A reply of the server, which xcb leaves to its caller to free.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

}  // namespace x11
