// The X11 presenter ("x11"): one window on the X server, talked to through XCB. The composed
// screen goes into pixels shared with the server (MIT-SHM) where it can attach them, else it is
// sent whole in PutImage requests; touches come through XInput 2, keys through xkbcommon.
// The files of this folder share the one record below.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/presenters/presenters.h"
#include "platform/host/presenters/x11/pointer.h"
#include "platform/host/presenters/x11/touch.h"
#include "platform/host/presenters/zoom.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

enum X11Atom {
    ATOM_WM_PROTOCOLS,
    ATOM_WM_DELETE_WINDOW,
    ATOM_WM_CHANGE_STATE,
    ATOM_WM_STATE,
    ATOM_NET_WM_NAME,
    ATOM_NET_WM_PID,
    ATOM_NET_WM_ICON,
    ATOM_NET_WM_STATE,
    ATOM_NET_WM_STATE_FULLSCREEN,
    ATOM_NET_WM_STATE_HIDDEN,
    ATOM_NET_ACTIVE_WINDOW,
    ATOM_NET_SUPPORTING_WM_CHECK,
    ATOM_NET_WORKAREA,
    ATOM_NET_FRAME_EXTENTS,
    ATOM_UTF8_STRING,
    ATOM_COUNT
};

// The window's pixels: shared with the server, or ours alone and sent in requests.
struct X11Buffer {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    size_t bytes = 0;
    uint32_t segment = 0;   // the server's name of the shared pixels; 0 when not shared
    bool inFlight = false;  // a put from them not yet completed: they must not change meanwhile
};

struct X11Presenter {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    bool unsupported = false;  // the display answered, but its pixels are not ours
    xcb_atom_t atoms[ATOM_COUNT] = {};
    bool managed = false;  // a window manager runs
    xcb_rectangle_t workArea{};
    HostScreenChoice choice{HOST_DEVICE_WIDTH, HOST_DEVICE_HEIGHT, 1, false, false};
    bool screenFollowsWindow = true;
    // Extensions, asked once at the display's opening.
    bool shm = false;
    uint8_t shmCompletion = 0;  // the event type of a completed shared put
    uint8_t inputOpcode = 0;    // XInput 2.2's major opcode; 0 without touch events
    X11Scrolling scrolling;     // the devices' smooth scrolling; none: the pointer's core events do
    // The window, made on the thread that shows our first window.
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    std::thread::id thread;
    bool failed = false;
    int width = 0, height = 0;  // of the window, as last configured
    HostPlacement placement;
    X11Buffer buffer;
    bool fresh = true;      // the window holds nothing of ours: everything again
    bool mapped = false;    // asked to show (at the first present)
    bool iconic = false;    // minimised (unmapped by the manager)
    bool restorePending = false;
    // A minimise asked of the manager and not yet seen in WM_STATE: the window keeps its last
    // frame until then. A manager that keeps it up past the deadline (steady milliseconds) leaves
    // it ours to draw: shown again.
    long long minimizeDeadline = 0;
    bool fitted = false;    // the frame of the manager was fitted into the work area
    std::deque<xcb_generic_event_t*> held;  // taken while waiting for one event, handled next
    int lastMinute = -1;
    std::u16string title;
    // Pointer and touch.
    X11Touches touches;
    bool pointerHidden = false;
    xcb_cursor_t blank = 0, watch = 0;
    bool wantWait = false;
    xcb_cursor_t appliedCursor = XCB_NONE;  // on the window now
    // Keys, set up at the first key.
    xkb_context* keyContext = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    bool keysFailed = false;
    std::vector<uint8_t> keysDown;
};

extern X11Presenter x11;

// display.cpp: the connection and what it is asked at the start.
HostDisplayKind X11OpenDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why);
// Whether the last opening met a display whose pixels are not 24-bit true colour.
bool X11DisplayUnsupported();
// The connection is broken: the program ends.
[[noreturn]] void X11LoseDisplay();
// window.cpp
bool X11OpenWindow();
void X11MapWindow();
void X11CloseWindow();
void X11ApplyCursor();
void X11NotePointing(bool touch);
void X11SetTitle(const std::u16string& title);
void X11FitFrameInWorkArea();
void X11SetNormalHints(int x, int y, int width, int height);
// drawing.cpp
void X11SizeBuffer(int width, int height);
void X11DropBuffer();
void X11Draw(const HostScreenView& view, const RECT& changed);
// events.cpp
void X11HandleEvent(const xcb_generic_event_t* event);
xcb_generic_event_t* X11WaitForEvent(uint8_t type);
// keys.cpp: a key pressed or released on the window.
void X11HandleKey(uint8_t keycode, bool down);
void X11DropKeys();
