// Wheel turns to navigation steps: one WM_NAVWHEEL a whole notch, the wheel turned towards the
// user a step down (8 in bits 8 to 11), away from the user a step up (9). Touchpads turn in
// fractions of a notch, which add up until they make one.
#pragma once

#include "win32.h"

#define WM_NAVWHEEL_MESSAGE 0x04C8
#define WHEEL_NOTCH 120
#define NAV_STEP_DOWN 8
#define NAV_STEP_UP 9

struct WheelTurns {
    HWND window = nullptr;
    int rest = 0;  // less than a notch, in either direction
};

inline void PostNavSteps(WheelTurns* turns, HWND window, int delta) {
    if (window != turns->window) {
        turns->window = window;
        turns->rest = 0;
    }
    // A turn back undoes what was left of the other direction.
    if ((delta > 0) != (turns->rest > 0)) turns->rest = 0;
    turns->rest += delta;
    while (turns->rest >= WHEEL_NOTCH || turns->rest <= -WHEEL_NOTCH) {
        bool up = turns->rest > 0;
        turns->rest += up ? -WHEEL_NOTCH : WHEEL_NOTCH;
        PostMessageW(window, WM_NAVWHEEL_MESSAGE, (up ? NAV_STEP_UP : NAV_STEP_DOWN) << 8, 0);
    }
}
