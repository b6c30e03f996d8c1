// Owner: display. The device screen's size, one record for every module (GetSystemMetrics,
// GetDeviceCaps, the host bars, the presenters, captures and scripts).
#pragma once

// TARVEL_SCREEN's rule: "auto" (the default), or "WxH" (digits, x or X), each side 64 to 8192 and
// the shorter at least 120, so that the programs' display scale is at least 1. False for
// anything else (auto is not parsed here).
bool HostParseScreen(const char* text, int* width, int* height);
// The size: what HostSetScreenSize set, else TARVEL_SCREEN, read at the first call (one that
// breaks the rule is reported on standard error once and the default used), else 240x320.
void HostScreenSize(int* width, int* height);
int HostScreenWidth();
int HostScreenHeight();
// Sets the size (the presenter's choice at start, a resized window, tests, benchmarks); sides
// below 1 are ignored.
void HostSetScreenSize(int width, int height);
// While the display that decides the size is still opening, the call that waits for it (null:
// none); HostScreenSize makes it first, and it returns at once on the thread that opens the display.
void HostSetScreenAwait(void (*await)());
// The size TARVEL_SCREEN asks for; false for auto (unset, "auto", or a setting reported as broken).
bool HostAskedScreenSize(int* width, int* height);
// The programs' display scale: the shorter side over 240, rounded to the nearest, at least 1.
int HostDisplayUnit();

// ---- how big the screen is and how it is shown, from what the display offers --------------------
// The rule of auto and of an explicit size (screen_choice.cpp); pure, so that it is tested as a table.

// What the display offers at the start.
struct HostDisplayOffer {
    int outputWidth, outputHeight;  // the whole output
    int workWidth, workHeight;      // what the window manager leaves to windows (panels taken off)
    // False on an X display without a window manager and under Wayland, where a window that does
    // not cover the output is of no use or is placed as the compositor likes.
    bool windowManager;
};

struct HostScreenChoice {
    int width, height;  // the device screen
    int zoom;           // device pixels are zoom x zoom host pixels
    bool coverOutput;   // a window covering the output, the zoomed screen centred in it
    bool replaced;      // the size asked for cannot be shown whole at zoom 1: auto's choice instead
};

const int HOST_DEVICE_WIDTH = 240;
const int HOST_DEVICE_HEIGHT = 320;

// askedWidth and askedHeight 0 is auto: with a window manager a window of the device's 240 x 320
// times the largest whole factor that fits the work area, that size itself the screen at zoom 1;
// without one (or when even 240 x 320 does not fit) the output's own size at zoom 1, covered. An explicit size keeps its meaning at the largest zoom
// that fits, in a window with a window manager and covering the output without one.
HostScreenChoice HostChooseScreen(const HostDisplayOffer& offer, int askedWidth, int askedHeight);

// The device screen once the user resized the window to a client area: whole device pixels at the
// zoom that stays, never smaller than the smallest screen.
void HostScreenAfterResize(int clientWidth, int clientHeight, int zoom, int* width, int* height);

// The programs' display scale for a screen: MulDiv(1, shorter side, 240), rounded, at least 1.
int HostDisplayScale(int width, int height);
