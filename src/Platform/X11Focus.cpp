/*
 * Reads and fakes keyboard focus at the X server through the XCB connection Qt already holds, past
 * Qt's own focus bookkeeping. Both calls answer false when there is no X11 connection or no
 * window.
 */
#include "Platform/X11Focus.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

namespace X11Focus {

bool holdsKeyboard(QWindow* window) {
    xcb_connection_t* c = connection();
    if (!c || !window)
        return false;
    // A blocking round trip to the server; the reply is null on error and is allocated by XCB,
    // hence std::free.
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool held = focus && focus->focus == xcb_window_t(window->winId());
    std::free(focus);
    return held;
}

bool sendFocusIn(QWindow* window) {
    xcb_connection_t* c = connection();
    if (!c || !window)
        return false;
    // The server copies a whole event's 32 bytes.
    char buffer[32] = {};
    auto* in = reinterpret_cast<xcb_focus_in_event_t*>(buffer);
    in->response_type = XCB_FOCUS_IN;
    in->detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    in->event = xcb_window_t(window->winId());
    in->mode = XCB_NOTIFY_MODE_NORMAL;
    // Propagate 0 with the focus-change mask delivers it to the window itself; the flush sends it
    // at once instead of at the next request.
    xcb_send_event(c, 0, in->event, XCB_EVENT_MASK_FOCUS_CHANGE, buffer);
    xcb_flush(c);
    return true;
}

}  // namespace X11Focus
