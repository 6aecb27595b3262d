#include "ui_common/fixed_size_window.h"

#include <QWidget>
#include <QWindow>
#include <array>
#include <cstdint>
#include <cstring>

#include "ui_common/x11_connection.h"

namespace fixed_size {

namespace {

// WM_NORMAL_HINTS (ICCCM 4.1.2.3): 18 32-bit fields, the first the flags.
constexpr std::size_t kHintFields = 18;
constexpr std::uint32_t kResizeIncrementFlag = 1u << 6;  // PResizeInc
constexpr std::uint32_t kBaseSizeFlag = 1u << 8;         // PBaseSize

void dropResizeIncrement(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, kHintFields);
    const x11::ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    if (reply == nullptr || reply->format != 32 || reply->value_len != kHintFields) {
        return;
    }
    std::array<std::uint32_t, kHintFields> hints{};
    std::memcpy(hints.data(), xcb_get_property_value(reply.get()), sizeof hints);
    if ((hints[0] & kResizeIncrementFlag) == 0) {
        return;
    }
    hints[0] &= ~(kResizeIncrementFlag | kBaseSizeFlag);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, kHintFields, hints.data());
}

}  // namespace

void show(QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    if (connection == nullptr) {
        window->show();
        return;
    }
    window->winId();
    window->windowHandle()->setBaseSize(window->size());
    // Qt writes the hints and maps the window in one call; the window manager reads the
    // hints when it sees the map. Holding the server keeps it from reading them before
    // they are corrected.
    xcb_grab_server(connection);
    window->show();
    dropResizeIncrement(connection, static_cast<xcb_window_t>(window->winId()));
    xcb_ungrab_server(connection);
    xcb_flush(connection);
}

}  // namespace fixed_size
