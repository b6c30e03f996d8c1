// The stylus and the keys, queued as input messages of the window they belong to.
#include "platform/host/input/input.h"

#include "platform/host/input/wheel.h"

#include "platform/host/windowing/window_state.h"

namespace {

// Screen coordinates relative to a window's client origin, packed as the platform packs them:
// the low and high 16 bits, so that a point left of or above the window wraps as it does there.
LPARAM ClientPoint(const HostWindow* window, int x, int y) {
    return MAKELPARAM(x - window->rect.left, y - window->rect.top);
}

bool pressOnBars = false;

HWND wheelWindow = nullptr;
HostWheelListener wheelListener = nullptr;

}  // namespace

void HostInjectStylus(HostStylusAction action, int x, int y) {
    std::unique_lock<std::recursive_mutex> guard(hostWindowing.lock);
    switch (action) {
    case HostStylusAction::Down: {
        if (hostWindowing.stylusDown) return;
        // The host's own bars take their taps; they start nothing.
        if (HostPointInBars(x, y)) {
            pressOnBars = true;
            return;
        }
        HostWindow* window = HostWindowAtPoint(x, y);
        if (!window) return;
        hostWindowing.stylusDown = true;
        hostWindowing.capture = window->handle;
        HWND handle = window->handle;
        LPARAM point = ClientPoint(window, x, y);
        bool activate = hostWindowing.active != handle;
        guard.unlock();
        // A tap on a window behind brings it forward first, as on the device.
        if (activate) HostActivate(handle, false);
        HostPostInput(handle, WM_LBUTTONDOWN, MK_LBUTTON, point);
        return;
    }
    case HostStylusAction::Move: {
        // A stylus does not hover: moves count only while it is pressed.
        if (!hostWindowing.stylusDown) return;
        HostWindow* window = HostFindWindow(hostWindowing.capture);
        if (!window) return;
        HostPostInput(window->handle, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(window, x, y));
        return;
    }
    case HostStylusAction::Up: {
        if (pressOnBars) {
            pressOnBars = false;
            return;
        }
        if (!hostWindowing.stylusDown) return;
        hostWindowing.stylusDown = false;
        HostWindow* window = HostFindWindow(hostWindowing.capture);
        hostWindowing.capture = nullptr;
        if (!window) return;
        HostPostInput(window->handle, WM_LBUTTONUP, 0, ClientPoint(window, x, y));
        return;
    }
    }
}

void HostInjectKey(unsigned virtualKey, bool down, bool repeat) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HWND target = hostWindowing.focus && HostFindWindow(hostWindowing.focus) ? hostWindowing.focus : hostWindowing.active;
    if (!target || !HostFindWindow(target)) return;
    // Repeat count 1; bit 30 is the key's previous state (set for an auto-repeat and for a release),
    // bit 31 the transition (set for a release).
    LPARAM lParam = 1;
    if (down && repeat) lParam |= 1L << 30;
    if (!down) lParam |= (1L << 30) | (1UL << 31);
    HostPostInput(target, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, static_cast<LPARAM>(static_cast<DWORD>(lParam)));
}

void HostListenToWheel(HWND window, HostWheelListener listener) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    wheelWindow = listener ? window : nullptr;
    wheelListener = listener;
}

void HostInjectWheel(int x, int y, int delta) {
    std::unique_lock<std::recursive_mutex> guard(hostWindowing.lock);
    if (delta == 0 || !wheelListener || HostPointInBars(x, y)) return;
    HostWindow* window = HostWindowAtPoint(x, y);
    if (!window || window->handle != wheelWindow) return;
    HostWheelListener listener = wheelListener;
    HWND handle = window->handle;
    guard.unlock();
    listener(handle, delta);
}
