// The X events of our window as the host's input, focus and size, and the presenter's table: its
// wait polls the connection together with the message loop's own descriptors, on one thread.
#include <poll.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/host/api/kernel.h"
#include "platform/host/internal/input.h"
#include "platform/host/presenters/bar_clock.h"
#include "platform/host/presenters/x11/x11.h"

namespace {

// How long a manager may take to hide the window it was asked to minimise.
const long MINIMIZE_SEEN_MS = 300;

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Core buttons: the left one is the stylus, 4 and 5 a wheel's notch away from and towards the user.
const uint8_t BUTTON_LEFT = 1, BUTTON_WHEEL_UP = 4, BUTTON_WHEEL_DOWN = 5;

void ToScreen(int wx, int wy, int* x, int* y) {
    HostUnzoomPoint(x11.placement, wx, wy, x, y);
}

// A press on our window while every window of ours is minimised brings the last one back.
void RegainOnPress() {
    if (!HostAnyWindowShown()) HostRegainWindows();
}

// The window's client area changed: the device screen follows it, whole device pixels at the same
// zoom, and our windows that filled the screen or its work area fill the new one.
void FollowWindowSize(int width, int height) {
    if (width == x11.width && height == x11.height) return;
    x11.width = width;
    x11.height = height;
    x11.fresh = true;
    HostMarkScreenDirty();
    if (x11.screenFollowsWindow) HostScreenFollowWindow(width, height, x11.placement.zoom);
}

// A button at a window point, from a core or an XI2 event.
void OnButton(uint32_t button, bool down, int wx, int wy) {
    int x, y;
    ToScreen(wx, wy, &x, &y);
    if (button == BUTTON_LEFT) {
        if (down) RegainOnPress();
        HostInjectStylus(down ? HostStylusAction::Down : HostStylusAction::Up, x, y);
    } else if (down && (button == BUTTON_WHEEL_UP || button == BUTTON_WHEEL_DOWN)) {
        HostInjectWheelNotches(x, y, button == BUTTON_WHEEL_UP ? 1.0f : -1.0f);
    }
}

// The pointer moved: shown again after a touch, and a drag while the left button is down.
void OnMotion(int wx, int wy, bool leftDown) {
    X11NotePointing(false);
    if (!leftDown) return;
    int x, y;
    ToScreen(wx, wy, &x, &y);
    HostInjectStylus(HostStylusAction::Move, x, y);
}

void OnTouch(const xcb_generic_event_t* event) {
    X11StylusStep step;
    bool wasDown = x11.touches.down;
    if (!X11TouchToStylus(event, x11.inputOpcode, x11.placement, &x11.touches, &step)) return;
    X11NotePointing(true);
    if (!wasDown) RegainOnPress();
    HostInjectStylus(step.action, step.x, step.y);
}

// XI2's pointer events, where a device scrolls smoothly; touches.
void OnInput(const xcb_generic_event_t* event) {
    auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != x11.inputOpcode || !x11.inputOpcode) return;
    switch (generic->event_type) {
    case XCB_INPUT_BUTTON_PRESS:
    case XCB_INPUT_BUTTON_RELEASE: {
        auto* press = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
        if (X11ButtonCounts(press))
            OnButton(press->detail, generic->event_type == XCB_INPUT_BUTTON_PRESS, press->event_x >> 16, press->event_y >> 16);
        break;
    }
    case XCB_INPUT_MOTION: {
        auto* motion = reinterpret_cast<const xcb_input_motion_event_t*>(event);
        int wx = motion->event_x >> 16, wy = motion->event_y >> 16;
        if (float notches = X11ScrolledNotches(motion, &x11.scrolling); notches != 0) {
            int x, y;
            ToScreen(wx, wy, &x, &y);
            HostInjectWheelNotches(x, y, notches);
            break;
        }
        const uint32_t* buttons = xcb_input_button_press_button_mask(motion);
        OnMotion(wx, wy, motion->buttons_len > 0 && (buttons[0] & (1u << BUTTON_LEFT)));
        break;
    }
    case XCB_INPUT_DEVICE_CHANGED:
        X11ForgetScrollValues(&x11.scrolling);
        break;
    default:
        OnTouch(event);
        break;
    }
}

// Whether the window is minimised now, as the manager says in WM_STATE (IconicState is 3).
void ReadWindowState() {
    auto cookie = xcb_get_property(x11.connection, 0, x11.window, x11.atoms[ATOM_WM_STATE], x11.atoms[ATOM_WM_STATE], 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x11.connection, cookie, nullptr);
    if (reply && xcb_get_property_value_length(reply) >= 4) {
        bool iconic = *static_cast<const uint32_t*>(xcb_get_property_value(reply)) == 3;
        if (x11.iconic && !iconic) {
            HostRegainWindows();
            x11.fresh = true;
            HostMarkScreenDirty();
        }
        x11.iconic = iconic;
        if (iconic) x11.minimizeDeadline = 0;
    }
    std::free(reply);
}

bool OnPresenterThread() { return x11.window && std::this_thread::get_id() == x11.thread; }

bool Active() { return OnPresenterThread(); }

void Present() {
    if (!OnPresenterThread()) return;
    if (x11.restorePending) {
        x11.restorePending = false;
        HostRegainWindows();
    }
    // Until the manager hides the window, what it shows is our last frame, not an empty screen.
    if (x11.minimizeDeadline) {
        if (NowMs() < x11.minimizeDeadline) {
            xcb_flush(x11.connection);
            return;
        }
        x11.minimizeDeadline = 0;
        HostRegainWindows();
    }
    HostFollowBarClock(&x11.lastMinute);
    X11ApplyCursor();
    RECT changed;
    HostScreenView view;
    if (!HostComposeScreenChanges(&changed, &view)) {
        xcb_flush(x11.connection);
        return;
    }
    std::u16string title = HostActiveWindowTitle();
    if (!title.empty() && title != x11.title) {
        x11.title = title;
        X11SetTitle(title);
    }
    if (!x11.mapped) X11MapWindow();
    X11Draw(view, changed);
}

void PumpEvents() {
    if (!OnPresenterThread()) return;
    while (!x11.held.empty()) {
        xcb_generic_event_t* event = x11.held.front();
        x11.held.pop_front();
        X11HandleEvent(event);
        std::free(event);
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(x11.connection)) {
        X11HandleEvent(event);
        std::free(event);
    }
    if (xcb_connection_has_error(x11.connection)) X11LoseDisplay();
}

bool Wait(long timeoutMs) {
    if (!OnPresenterThread()) return false;
    X11ApplyCursor();
    xcb_flush(x11.connection);
    // Events read from the socket meanwhile (with a reply) wait in XCB, not on the socket.
    if (!x11.held.empty()) return true;
    if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(x11.connection)) {
        x11.held.push_back(queued);
        return true;
    }
    timeoutMs = HostUntilBarClockTurns(timeoutMs);
    if (x11.minimizeDeadline) timeoutMs = std::min<long>(timeoutMs, std::max<long long>(x11.minimizeDeadline - NowMs(), 0));
    std::vector<pollfd> fds = {{xcb_get_file_descriptor(x11.connection), POLLIN, 0}, {HostLoopWakeFd(), POLLIN, 0}};
    for (int fd : HostWatchedFdsOf(std::this_thread::get_id())) fds.push_back(pollfd{fd, POLLIN, 0});
    int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(timeoutMs, 0)));
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) X11LoseDisplay();
    return ready > 0;
}

void Close() {
    X11CloseWindow();
}

void ShowCursorOf(HCURSOR cursor) {
    // No cursor (the end of a wait) is the arrow again: a desktop pointer never disappears.
    x11.wantWait = cursor == reinterpret_cast<HCURSOR>(IDC_WAIT);
}

// A request about our window to the window manager: a client message of `type` sent to the root.
void AskManager(X11Atom type, uint32_t value) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = x11.window;
    message.type = x11.atoms[type];
    message.data.data32[0] = value;
    xcb_send_event(x11.connection, 0, x11.screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

void Minimize() {
    if (!OnPresenterThread()) return;
    // Nothing would take the window's place but a dead picture: it is shown again.
    if (!x11.managed) {
        x11.restorePending = true;
        return;
    }
    // ICCCM's request to the manager: to IconicState.
    AskManager(ATOM_WM_CHANGE_STATE, 3);
    xcb_flush(x11.connection);
    if (!x11.iconic) x11.minimizeDeadline = NowMs() + MINIMIZE_SEEN_MS;
}

void Raise() {
    bool opened = x11.window != 0;
    if (!X11OpenWindow() || !OnPresenterThread()) return;
    x11.minimizeDeadline = 0;
    if (opened && x11.mapped) {
        if (x11.iconic) xcb_map_window(x11.connection, x11.window);
        if (x11.managed) {
            // The manager brings it forward; from an application (source 1).
            AskManager(ATOM_NET_ACTIVE_WINDOW, 1);
        } else {
            uint32_t above[] = {XCB_STACK_MODE_ABOVE};
            xcb_configure_window(x11.connection, x11.window, XCB_CONFIG_WINDOW_STACK_MODE, above);
        }
        xcb_flush(x11.connection);
    }
    HostMarkScreenDirty();
}

const HostPresenter X11 = {
    .name = "x11",
    .openDisplay = X11OpenDisplay,
    .active = Active,
    .present = Present,
    .pumpEvents = PumpEvents,
    .wait = Wait,
    .close = Close,
    .setCursor = ShowCursorOf,
    .minimize = Minimize,
    .raise = Raise,
};

}  // namespace

void X11HandleEvent(const xcb_generic_event_t* event) {
    uint8_t type = event->response_type & 0x7f;
    if (type == x11.shmCompletion && x11.shmCompletion) {
        x11.buffer.inFlight = false;
        return;
    }
    switch (type) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        OnButton(press->detail, type == XCB_BUTTON_PRESS, press->event_x, press->event_y);
        break;
    }
    case XCB_MOTION_NOTIFY: {
        auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        OnMotion(motion->event_x, motion->event_y, motion->state & XCB_BUTTON_MASK_1);
        break;
    }
    case XCB_GE_GENERIC:
        OnInput(event);
        break;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        X11HandleKey(reinterpret_cast<const xcb_key_press_event_t*>(event)->detail, type == XCB_KEY_PRESS);
        break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // Focus moving among our window's parts or through a grab is no change of program.
        if (focus->detail == XCB_NOTIFY_DETAIL_INFERIOR || focus->detail == XCB_NOTIFY_DETAIL_POINTER ||
            focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB)
            break;
        if (type == XCB_FOCUS_IN) {
            HostRegainWindows();
            HostMarkScreenDirty();
        } else if (!HostInMessageBox()) {
            HostDeactivateForOtherProgram();
        }
        break;
    }
    case XCB_EXPOSE:
        x11.fresh = true;
        HostMarkScreenDirty();
        break;
    case XCB_CONFIGURE_NOTIFY: {
        auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window == x11.window) FollowWindowSize(configure->width, configure->height);
        break;
    }
    case XCB_MAP_NOTIFY:
        x11.fresh = true;
        HostMarkScreenDirty();
        break;
    case XCB_PROPERTY_NOTIFY: {
        auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->atom == x11.atoms[ATOM_WM_STATE]) ReadWindowState();
        // The manager names its frame once it has made it: the fit waits for that.
        if (property->atom == x11.atoms[ATOM_NET_FRAME_EXTENTS] && x11.mapped && !x11.choice.coverOutput)
            X11FitFrameInWorkArea();
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->type == x11.atoms[ATOM_WM_PROTOCOLS] && message->data.data32[0] == x11.atoms[ATOM_WM_DELETE_WINDOW])
            HostCloseAllWindows();
        break;
    }
    default:
        break;
    }
}

// The next event of a type; those before it are held for the next pump. Null when the connection
// broke.
xcb_generic_event_t* X11WaitForEvent(uint8_t type) {
    xcb_flush(x11.connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(x11.connection)) {
        if ((event->response_type & 0x7f) == type) return event;
        if ((event->response_type & 0x7f) == x11.shmCompletion && x11.shmCompletion) {
            x11.buffer.inFlight = false;
            std::free(event);
            continue;
        }
        x11.held.push_back(event);
    }
    X11LoseDisplay();
}

const HostPresenter* HostX11Presenter() { return &X11; }

bool HostX11DisplayUnsupported() { return X11DisplayUnsupported(); }
