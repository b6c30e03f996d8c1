// The stylus and the keys, queued as input messages of the window they belong to.
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/host/api/user.h"
#include "platform/host/input/wheel.h"
#include "platform/host/internal/input.h"
#include "platform/host/internal/utf.h"
#include "platform/host/internal/windowing.h"

namespace {

// A press in progress: the window that took it gets every move and the lift, wherever they are.
struct Stylus {
    std::mutex lock;
    bool down = false;
    bool onBars = false;
    HWND capture = nullptr;
};

Stylus stylus;

// Screen coordinates relative to a window's client origin, packed as the platform packs them:
// the low and high 16 bits, so that a point left of or above the window wraps as it does there.
LPARAM ClientPoint(const RECT& window, int x, int y) { return MAKELPARAM(x - window.left, y - window.top); }

// Where the captured window is now (it may have moved since the press); false once it is gone.
bool CaptureRect(RECT* rect) { return HostIsLocalWindow(stylus.capture) && GetWindowRect(stylus.capture, rect); }

// The device library listening to the wheel, and over which window.
struct Wheel {
    std::mutex lock;
    HWND window = nullptr;
    HostWheelListener listener = nullptr;
};

Wheel wheel;

}  // namespace

void HostInjectStylus(HostStylusAction action, int x, int y) {
    std::unique_lock<std::mutex> guard(stylus.lock);
    switch (action) {
    case HostStylusAction::Down: {
        // A press whose window went away meanwhile is over.
        RECT rect;
        if (stylus.down && CaptureRect(&rect)) return;
        stylus.down = false;
        // The host's own bars take their taps; they start nothing.
        if (HostPointInBars(x, y)) {
            stylus.onBars = true;
            return;
        }
        HWND window = HostWindowAt(x, y, &rect);
        if (!window) return;
        stylus.down = true;
        stylus.capture = window;
        guard.unlock();
        // A tap on a window behind brings it forward first, as on the device.
        if (GetForegroundWindow() != window) HostActivate(window, false);
        HostPostInput(window, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(rect, x, y));
        return;
    }
    case HostStylusAction::Move: {
        // A stylus does not hover: moves count only while it is pressed.
        RECT rect;
        if (!stylus.down || !CaptureRect(&rect)) return;
        HostPostInput(stylus.capture, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(rect, x, y));
        return;
    }
    case HostStylusAction::Up: {
        if (stylus.onBars) {
            stylus.onBars = false;
            return;
        }
        if (!stylus.down) return;
        stylus.down = false;
        HWND window = stylus.capture;
        stylus.capture = nullptr;
        RECT rect;
        if (!HostIsLocalWindow(window) || !GetWindowRect(window, &rect)) return;
        HostPostInput(window, WM_LBUTTONUP, 0, ClientPoint(rect, x, y));
        return;
    }
    }
}

void HostInjectKey(unsigned virtualKey, bool down, bool repeat) {
    HWND target = HostFocusWindow();
    if (!target || !HostIsLocalWindow(target)) return;
    // Repeat count 1; bit 30 is the key's previous state (set for an auto-repeat and for a release),
    // bit 31 the transition (set for a release).
    LPARAM lParam = 1;
    if (down && repeat) lParam |= 1L << 30;
    if (!down) lParam |= (1L << 30) | (1UL << 31);
    HostPostInput(target, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, static_cast<LPARAM>(static_cast<DWORD>(lParam)));
}

void HostInjectText(const char* utf8) {
    HWND target = HostFocusWindow();
    if (utf8 == nullptr || !target || !HostIsLocalWindow(target)) return;
    std::u16string text;
    HostDecodeUtf8(utf8, std::strlen(utf8), false, &text);
    for (char16_t unit : text) {
        if (unit < 0x20 || unit == 0x7F) continue;
        // Repeat count 1, as a typed character has.
        HostPostInput(target, WM_CHAR, unit, 1);
    }
}

void HostInjectWheelNotches(int x, int y, float notches) {
    HostInjectWheel(x, y, static_cast<int>(std::lround(notches * HOST_WHEEL_NOTCH)));
}

void HostResetInput() {
    std::lock_guard<std::mutex> guard(stylus.lock);
    stylus.down = stylus.onBars = false;
    stylus.capture = nullptr;
}

void HostListenToWheel(HWND window, HostWheelListener listener) {
    std::lock_guard<std::mutex> guard(wheel.lock);
    wheel.window = listener ? window : nullptr;
    wheel.listener = listener;
}

void HostInjectWheel(int x, int y, int delta) {
    HostWheelListener listener;
    HWND window;
    {
        std::lock_guard<std::mutex> guard(wheel.lock);
        listener = wheel.listener;
        window = wheel.window;
    }
    if (delta == 0 || !listener || !window || HostPointInBars(x, y)) return;
    if (HostWindowAt(x, y, nullptr) != window) return;
    listener(window, delta);
}
