// The Wayland presenter ("wayland"): one xdg-shell toplevel on the compositor, drawn into wl_shm
// buffers of its own (two, one shown while the other is drawn), at the output's scale so that
// every physical pixel is ours; pointer, touch and keys from the seat. The files of this folder
// share the one record below.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/presenters/presenters.h"
#include "platform/host/presenters/zoom.h"

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct xdg_activation_v1;
struct wl_cursor_theme;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

struct WaylandOutput {
    wl_output* output = nullptr;
    uint32_t name = 0;
    int width = 0, height = 0;  // the current mode, in physical pixels
    int scale = 1;
    bool entered = false;       // our surface is on it
};

struct WaylandBuffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    int width = 0, height = 0;
    bool busy = false;   // the compositor holds it until its release
    bool valid = false;  // holds a whole frame of the present size
    RECT missing{};      // what later frames changed in the other buffer (physical pixels)
};

struct WaylandPresenter {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* shell = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScales = nullptr;
    xdg_activation_v1* activation = nullptr;
    // The compositor names its windows to a task bar or an overview: a minimised window can be
    // found again there. Without that, a minimise would lose the window: it is shown again.
    bool windowList = false;
    std::vector<WaylandOutput> outputs;
    HostScreenChoice choice{HOST_DEVICE_WIDTH, HOST_DEVICE_HEIGHT, 1, false, false};
    bool screenFollowsWindow = true;
    // The toplevel, made on the thread that shows our first window.
    wl_surface* surface = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractionalScale = nullptr;
    std::thread::id thread;
    bool failed = false;
    bool configured = false;      // the first configure came: drawing may begin
    int logicalWidth = 0, logicalHeight = 0;  // as the compositor configured the toplevel
    int scale = 1;                // the buffer's scale (whole outputs)
    int scale120 = 0;             // the fractional scale in 120ths, when the compositor gives one
    int width = 0, height = 0;    // of the buffer, physical pixels
    HostPlacement placement;
    WaylandBuffer buffers[2];
    int shown = -1;               // the buffer last attached
    wl_callback* frame = nullptr; // the compositor has not yet asked for the next frame
    bool activated = false;
    bool minimized = false;
    bool restorePending = false;  // a minimise nothing would come back from: shown again
    // A minimise asked of an active toplevel and not yet followed by a configure that is not
    // active: the last frame stays until then. A compositor that keeps it active past the
    // deadline (steady milliseconds) showed it all along: shown again.
    long long minimizeDeadline = 0;
    int lastMinute = -1;
    std::u16string title;
    // Seat.
    wl_pointer* pointer = nullptr;
    wl_touch* touch = nullptr;
    wl_keyboard* keyboard = nullptr;
    uint32_t pointerSerial = 0;   // of the last pointer enter, for its cursor
    uint32_t inputSerial = 0;     // of the last press, for an activation
    double pointerX = 0, pointerY = 0;  // surface coordinates
    bool pointerIn = false;
    bool buttonDown = false;
    bool touchDown = false;
    int32_t finger = 0;
    int touchX = 0, touchY = 0;   // where the finger that is the stylus was last, device pixels
    bool pointerHidden = false;
    bool pointerMoved = false;    // a mouse moved over our window since the start
    bool wantWait = false;
    int appliedCursor = -1;       // 0 arrow, 1 watch, 2 none
    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    float wheel = 0;              // turned within this frame of the pointer's events
    bool wheelDiscrete = false;
    // Keys.
    xkb_context* keyContext = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    int repeatFd = -1;            // a timerfd for the key held down
    uint32_t repeatKey = 0;
    int repeatRate = 25, repeatDelay = 600;
};

extern WaylandPresenter wayland;

// display.cpp
long long WaylandNowMs();
[[noreturn]] void WaylandLoseDisplay();
// A round trip: everything asked so far is answered.
void WaylandRoundTrip();
// surface.cpp
bool WaylandOpenWindow();
void WaylandCloseWindow();
void WaylandDraw();
bool WaylandCanDraw();
void WaylandSetTitle(const std::u16string& title);
void WaylandUpdateScale();
// Surface coordinates as device screen pixels.
void WaylandToScreen(double sx, double sy, int* x, int* y);
// seat.cpp
extern const struct wl_seat_listener WAYLAND_SEAT_LISTENER;
void WaylandApplyCursor();
void WaylandRepeatKey();
void WaylandDropSeat();
