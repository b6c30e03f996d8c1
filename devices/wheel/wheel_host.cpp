// Our wheel library on the host: the desktop's mouse wheel and touchpad scrolling over the
// launcher's window become its navigation wheel. The host hands over the turns; the modes ask
// for nothing more.
#include "devices/wheel/nav_steps.h"
#include "platform/host/input/wheel.h"

#define DEVICE_EXPORT __attribute__((visibility("default")))

namespace {

WheelTurns turns;

void OnWheel(HWND window, int delta) { PostNavSteps(&turns, window, delta); }

}  // namespace

extern "C" {

DEVICE_EXPORT DWORD WINAPI HTCNavOpen(HWND window, DWORD) {
    turns = WheelTurns{};
    HostListenToWheel(window, OnWheel);
    return 1;
}

DEVICE_EXPORT DWORD WINAPI HTCNavSetMode(HWND, DWORD) { return 1; }

// The first close ends the hand-over; the launcher closes each mode it set.
DEVICE_EXPORT DWORD WINAPI HTCNavClose(DWORD) {
    HostListenToWheel(nullptr, nullptr);
    return 1;
}

}  // extern "C"
