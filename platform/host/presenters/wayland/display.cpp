// The connection to the compositor, opened at start on the host's thread: its globals and outputs,
// and the presenter's table. The wait polls the connection with the message loop's own
// descriptors, on one thread, as libwayland asks (prepare, flush, poll, read).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/host/api/kernel.h"
#include "platform/host/presenters/bar_clock.h"
#include "platform/host/presenters/wayland/wayland.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// The state of the one connection, shared with the seat's code. A failed OpenDisplay and Close
// both reset it by assigning a fresh WaylandPresenter.
WaylandPresenter wayland;

namespace {

// Globals through which a compositor shows its windows to a task bar, a dock or an overview.
const char* const WINDOW_LISTS[] = {"zwlr_foreign_toplevel_manager_v1", "ext_foreign_toplevel_list_v1",
                                    "org_kde_plasma_window_management", "gtk_shell1"};
// How long a compositor may take to take the focus from a toplevel it was asked to minimise.
const long MINIMIZE_SEEN_MS = 300;

// The pong must carry the ping's own serial; a compositor may treat a client that does not answer
// as hung.
void OnPing(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener SHELL_LISTENER = {.ping = OnPing};

// The result points into the vector, so it holds only until an output is added or erased; the
// handlers use it at once and keep no copy.
WaylandOutput* OutputOf(wl_output* output) {
    for (WaylandOutput& known : wayland.outputs)
        if (known.output == output) return &known;
    return nullptr;
}

void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
// An output may list several modes. Only the one flagged as current gives the size, in physical
// pixels.
void OnMode(void*, wl_output* output, uint32_t flags, int32_t width, int32_t height, int32_t) {
    WaylandOutput* known = OutputOf(output);
    if (known && (flags & WL_OUTPUT_MODE_CURRENT)) {
        known->width = width;
        known->height = height;
    }
}
// The compositor sends done after a group of changes, so the scale is worked out once from a
// complete set and not halfway through.
void OnOutputDone(void*, wl_output*) { WaylandUpdateScale(); }
void OnScale(void*, wl_output* output, int32_t factor) {
    if (WaylandOutput* known = OutputOf(output)) known->scale = std::max(1, factor);
}
const wl_output_listener OUTPUT_LISTENER = {
    .geometry = OnGeometry, .mode = OnMode, .done = OnOutputDone, .scale = OnScale};

// Runs for the globals present at the start and again for those that come later, such as a monitor
// plugged in. Binding takes the lower of the two versions: a seat offered at 8 is bound at 5, so
// no event arrives that the listener has no handler for, while one offered at 3 stays at 3.
void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto bind = [&](const wl_interface* of, uint32_t most) {
        return wl_registry_bind(registry, name, of, std::min(version, most));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        wayland.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        wayland.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        wayland.shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(wayland.shell, &SHELL_LISTENER, nullptr);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !wayland.seat) {
        // The first seat wins; the condition above passes over a second one, as there is one set
        // of pointer, touch and keyboard state.
        wayland.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(wayland.seat, &WAYLAND_SEAT_LISTENER, nullptr);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        WaylandOutput output;
        output.output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        // The registry's number is all that OnGlobalRemove is told, so it is kept to find the
        // output again.
        output.name = name;
        // No address of the element is given as listener data, since the vector moves its elements
        // as it grows; OutputOf searches by proxy instead.
        wl_output_add_listener(output.output, &OUTPUT_LISTENER, nullptr);
        wayland.outputs.push_back(output);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        wayland.viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        wayland.fractionalScales =
            static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        wayland.activation = static_cast<xdg_activation_v1*>(bind(&xdg_activation_v1_interface, 1));
    }
    // These are noted and never bound. Their presence tells Minimize that the user has some way to
    // bring a hidden window back.
    for (const char* list : WINDOW_LISTS) wayland.windowList |= std::strcmp(interface, list) == 0;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t name) {
    auto gone = std::find_if(wayland.outputs.begin(), wayland.outputs.end(),
                             [&](const WaylandOutput& output) { return output.name == name; });
    // The number may belong to a global that is no output, or one that was never bound; then there
    // is nothing to drop.
    if (gone == wayland.outputs.end()) return;
    wl_output_destroy(gone->output);
    wayland.outputs.erase(gone);
    WaylandUpdateScale();
}

const wl_registry_listener REGISTRY_LISTENER = {.global = OnGlobal, .global_remove = OnGlobalRemove};

HostDisplayKind OpenDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why) {
    bool asked = askedWidth > 0 && askedHeight > 0;
    *choice = HostScreenWithoutDisplay(askedWidth, askedHeight);
    wayland.display = wl_display_connect(nullptr);
    if (!wayland.display) {
        *why = "cannot reach the Wayland compositor";
        // The choice was already filled in above for the case without a display, so the caller has
        // a screen size even when None is returned.
        return HostDisplayKind::None;
    }
    wayland.registry = wl_display_get_registry(wayland.display);
    wl_registry_add_listener(wayland.registry, &REGISTRY_LISTENER, nullptr);
    // The globals, then what the outputs and the seat say of themselves.
    WaylandRoundTrip();
    // Modes and capabilities are answers to the binds made during the first round trip. Without
    // this second one, outputs[0] would still have no size below.
    WaylandRoundTrip();
    if (!wayland.compositor || !wayland.shm || !wayland.shell) {
        *why = "the Wayland compositor offers no xdg-shell or no shared memory";
        wl_display_disconnect(wayland.display);
        wayland = WaylandPresenter{};
        return HostDisplayKind::None;
    }
    // The screen is the first output's physical pixels; a toplevel on it covers it.
    int width = 0, height = 0, scale = 1;
    if (!wayland.outputs.empty()) {
        width = wayland.outputs[0].width;
        height = wayland.outputs[0].height;
        scale = wayland.outputs[0].scale;
    }
    // With no output, or one that told no current mode, the device's own size stands in for the
    // monitor.
    if (width <= 0 || height <= 0) {
        width = HOST_DEVICE_WIDTH;
        height = HOST_DEVICE_HEIGHT;
    }
    wayland.scale = scale;
    HostDisplayOffer offer{width, height, width, height, false};
    *choice = HostChooseScreen(offer, askedWidth, askedHeight);
    wayland.choice = *choice;
    wayland.placement = HostPlacement{choice->zoom, 0, 0};
    // The screen stays fixed only when a size was asked for, the choice covers the output and the
    // asked size was not replaced. With 0 by 0 asked, asked is false and the screen follows the
    // window.
    wayland.screenFollowsWindow = !choice->coverOutput || !asked || choice->replaced;
    return HostDisplayKind::Real;
}

// False until the window has a surface, and on any other thread; Present, PumpEvents, Wait and
// Minimize then do nothing.
bool OnPresenterThread() { return wayland.surface && std::this_thread::get_id() == wayland.thread; }

bool Active() { return OnPresenterThread(); }

void Present() {
    if (!OnPresenterThread()) return;
    HostFollowBarClock(&wayland.lastMinute);
    // Set by Minimize where the compositor has no window list: the windows come back at the next
    // Present, not inside the call that minimised them. The flag is cleared first so that this
    // happens once.
    if (wayland.restorePending) {
        wayland.restorePending = false;
        HostRegainWindows();
    }
    // Until the compositor takes the window away, what it shows is our last frame.
    if (wayland.minimizeDeadline) {
        if (WaylandNowMs() < wayland.minimizeDeadline) {
            wl_display_flush(wayland.display);
            return;
        }
        // The deadline passed while still set, so the window is taken to be still on show and the
        // program's windows are brought back. Asked at 1000 ms, the deadline is 1300: a Present at
        // 1299 returns above, one at 1300 comes here.
        wayland.minimizeDeadline = 0;
        wayland.minimized = false;
        HostRegainWindows();
    }
    WaylandApplyCursor();
    std::u16string title = HostActiveWindowTitle();
    // An empty title keeps the last one, and an unchanged title sends no request.
    if (!title.empty() && title != wayland.title) {
        wayland.title = title;
        WaylandSetTitle(title);
    }
    // What changed stays marked until the compositor asks for a frame and a buffer is free.
    if (WaylandCanDraw()) WaylandDraw();
    // Requests only gather in libwayland's buffer; without a flush they could wait there until the
    // next ReadEvents.
    wl_display_flush(wayland.display);
}

// Runs the handlers of events already queued; it does not read the socket.
void Dispatch() {
    if (wl_display_dispatch_pending(wayland.display) < 0) WaylandLoseDisplay();
}

// Reads what is on the socket, waiting at most timeoutMs (0: not at all) together with the loop's
// descriptors and the key repeat. True when anything came.
bool ReadEvents(long timeoutMs) {
    while (wl_display_prepare_read(wayland.display) != 0) Dispatch();
    // EAGAIN only says that the socket is full for now; the rest of the requests stay buffered for
    // a later flush. Other errors mean the connection is gone.
    if (wl_display_flush(wayland.display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(wayland.display);
        WaylandLoseDisplay();
    }
    // The order matters: the connection is at 0, the loop's wake at 1 and the key repeat, if there
    // is one, at 2. The tests below use these indexes, so the watched descriptors must come after
    // them.
    std::vector<pollfd> fds = {{wl_display_get_fd(wayland.display), POLLIN, 0}, {HostLoopWakeFd(), POLLIN, 0}};
    if (wayland.repeatFd >= 0) fds.push_back(pollfd{wayland.repeatFd, POLLIN, 0});
    if (timeoutMs != 0)
        for (int fd : HostWatchedFdsOf(std::this_thread::get_id())) fds.push_back(pollfd{fd, POLLIN, 0});
    int ready = poll(fds.data(), fds.size(), static_cast<int>(timeoutMs));
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        if (wl_display_read_events(wayland.display) < 0) WaylandLoseDisplay();
    } else {
        // A successful prepare has to end in a read or a cancel; left open, it would hold up later
        // reads.
        wl_display_cancel_read(wayland.display);
        // A hang-up that comes with readable data takes the branch above instead, so the last
        // events are still read.
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) WaylandLoseDisplay();
    }
    // Reading only queues events, and OnKey, which makes the timer, runs when they are dispatched.
    // A descriptor seen here was therefore there when fds was filled, and is at index 2.
    if (wayland.repeatFd >= 0 && ready > 0 && (fds[2].revents & POLLIN)) WaylandRepeatKey();
    return ready > 0;
}

void PumpEvents() {
    if (!OnPresenterThread()) return;
    ReadEvents(0);
    // ReadEvents leaves what it read in the queue; this is what runs the handlers.
    Dispatch();
}

bool Wait(long timeoutMs) {
    if (!OnPresenterThread()) return false;
    WaylandApplyCursor();
    timeoutMs = HostUntilBarClockTurns(timeoutMs);
    // Wakes in time for Present to end an unanswered minimise: with 200 ms left, a wait of 5000
    // becomes 200.
    if (wayland.minimizeDeadline)
        timeoutMs = std::min<long>(timeoutMs, std::max<long long>(wayland.minimizeDeadline - WaylandNowMs(), 0));
    // At least 1, because at 0 ReadEvents leaves out the watched descriptors; a deadline already
    // past gives 0 here. What was read stays queued until the next PumpEvents or Wait dispatches
    // it.
    return ReadEvents(std::max<long>(timeoutMs, 1));
}

// The window, the seat's objects and the outputs go before the connection they belong to. The
// reset clears display, so a second call returns at once.
void Close() {
    if (!wayland.display) return;
    WaylandCloseWindow();
    WaylandDropSeat();
    for (WaylandOutput& output : wayland.outputs) wl_output_destroy(output.output);
    wl_display_disconnect(wayland.display);
    wayland = WaylandPresenter{};
}

// Only notes the wish; the next Present or Wait applies it through WaylandApplyCursor.
void ShowCursorOf(HCURSOR cursor) {
    // No cursor (the end of a wait) is the arrow again: a desktop pointer never disappears.
    wayland.wantWait = cursor == reinterpret_cast<HCURSOR>(IDC_WAIT);
}

void Minimize() {
    if (!OnPresenterThread()) return;
    // With no known window list the user might have no way back to a hidden window, so it is not
    // hidden and Present restores the program's windows.
    if (!wayland.windowList) {
        wayland.restorePending = true;
        return;
    }
    xdg_toplevel_set_minimized(wayland.toplevel);
    wayland.minimized = true;
    // Only an active toplevel tells: it loses the focus when hidden.
    if (wayland.activated) wayland.minimizeDeadline = WaylandNowMs() + MINIMIZE_SEEN_MS;
    wl_display_flush(wayland.display);
}

// The token comes as a later event, when the window may already be closed, hence the check. The
// token object has served its purpose either way and is destroyed.
void OnToken(void*, xdg_activation_token_v1* token, const char* name) {
    if (wayland.surface) xdg_activation_v1_activate(wayland.activation, name, wayland.surface);
    xdg_activation_token_v1_destroy(token);
}
const xdg_activation_token_v1_listener TOKEN_LISTENER = {.done = OnToken};

// Where the compositor offers it, the window asks to be brought forward with the last press's
// serial (or the token we were started with).
void Activate() {
    if (!wayland.activation) return;
    if (const char* given = std::getenv("XDG_ACTIVATION_TOKEN"); given && *given) {
        xdg_activation_v1_activate(wayland.activation, given, wayland.surface);
        // A startup token stands for one launch: removed, it is not offered again at the next
        // Raise, which then asks for a token of its own, nor inherited by child processes.
        unsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(wayland.activation);
    xdg_activation_token_v1_add_listener(token, &TOKEN_LISTENER, nullptr);
    // The serial ties the request to something the user did, which a compositor may demand before
    // it gives the focus away. It is left out before the first press.
    if (wayland.seat && wayland.inputSerial) xdg_activation_token_v1_set_serial(token, wayland.inputSerial, wayland.seat);
    xdg_activation_token_v1_set_surface(token, wayland.surface);
    // The serial and the surface must be set before the commit; the answer then arrives in
    // OnToken.
    xdg_activation_token_v1_commit(token);
}

void Raise() {
    // Read before WaylandOpenWindow, which may create the surface. Only a window that was already
    // open has a minimise to undo and asks for activation.
    bool opened = wayland.surface != nullptr;
    if (!WaylandOpenWindow() || !OnPresenterThread()) return;
    if (opened) {
        wayland.minimized = false;
        wayland.minimizeDeadline = 0;
        Activate();
        wl_display_flush(wayland.display);
    }
    HostMarkScreenDirty();
}

const HostPresenter WAYLAND = {
    .name = "wayland",
    .openDisplay = OpenDisplay,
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

// Blocks until the compositor has answered all requests sent so far, running handlers meanwhile.
void WaylandRoundTrip() {
    if (wl_display_roundtrip(wayland.display) < 0) WaylandLoseDisplay();
}

// A steady clock, so that setting the wall clock cannot stretch or cut short the minimise
// deadline.
long long WaylandNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WaylandLoseDisplay() { HostDisplayWentAway(); }

const HostPresenter* HostWaylandPresenter() { return &WAYLAND; }
