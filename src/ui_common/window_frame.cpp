#include "ui_common/window_frame.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <optional>

#include "ui_common/x11_connection.h"

namespace window_frame {

namespace {

using x11::ReplyPtr;

// A framed window's frame and the window itself in device pixels, on the root window: the
// frame is the ancestor of the window that is a child of the root window. None while no
// window manager has framed the window.
struct NativeFrame {
    QRect outer;
    QPoint client;
};

std::optional<NativeFrame> nativeFrame(xcb_connection_t* connection, xcb_window_t window) {
    xcb_window_t frame = window;
    xcb_window_t root = XCB_WINDOW_NONE;
    for (;;) {
        const ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (tree == nullptr) {
            return std::nullopt;
        }
        root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            break;
        }
        frame = tree->parent;
    }
    if (frame == window) {
        return std::nullopt;
    }
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    const ReplyPtr<xcb_translate_coordinates_reply_t> client(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (geometry == nullptr || client == nullptr) {
        return std::nullopt;
    }
    const int border = 2 * geometry->border_width;
    return NativeFrame{
        QRect(geometry->x, geometry->y, geometry->width + border, geometry->height + border),
        QPoint(client->dst_x, client->dst_y)};
}

// The same in device-independent pixels, unrounded.
struct Frame {
    QRectF outer;
    QPointF client;
};

std::optional<Frame> measuredFrame(const QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    const QWindow* handle = window->windowHandle();
    if (connection == nullptr || handle == nullptr || handle->screen() == nullptr) {
        return std::nullopt;
    }
    const std::optional<NativeFrame> native =
        nativeFrame(connection, static_cast<xcb_window_t>(handle->winId()));
    if (!native) {
        return std::nullopt;
    }
    // Qt scales about the screen's top left corner, which has the same coordinates in device
    // and in device-independent pixels.
    const QPointF origin = handle->screen()->geometry().topLeft();
    const qreal scale = handle->devicePixelRatio();
    const auto independent = [&](QPoint point) {
        return origin + (QPointF(point) - origin) / scale;
    };
    return Frame{QRectF(independent(native->outer.topLeft()), QSizeF(native->outer.size()) / scale),
                 independent(native->client)};
}

}  // namespace

QRectF outerGeometry(const QWidget* window) {
    const auto measured = measuredFrame(window);
    return measured ? measured->outer : QRectF(window->frameGeometry());
}

QSizeF extent(const QWidget* shownWindow) {
    if (shownWindow == nullptr) {
        return {};
    }
    return outerGeometry(shownWindow).size() - QSizeF(shownWindow->size());
}

void moveOuter(QWidget* window, QPointF outerTopLeft) {
    if (const auto measured = measuredFrame(window)) {
        const QPointF client = outerTopLeft + (measured->client - measured->outer.topLeft());
        window->setGeometry(QRect(client.toPoint(), window->size()));
    } else {
        window->move(outerTopLeft.toPoint());
    }
}

}  // namespace window_frame
