// The state of a press, a drag, a fling and a scroll-to animation, and the timers that move them.
#pragma once

#include "win32.h"

struct ScrollState {
    bool buttonDown;
    bool dragging;
    bool scrollActive;  // a fling, scroll-to or index-strip drag runs, or a press just stopped one
    bool tiltActive;
    double velocity;    // px/ms, positive when the finger moves down
    POINT pressPoint;   // follows the stylus while a press on the category bar moves
    DWORD pressTick;
    POINT lastPoint;    // last stylus point applied to the scroll offset
    DWORD lastTick;     // last drag step or kinetic step
    LONG scrollFrom;
    LONG scrollDistance;
    DWORD scrollStartTick;
    double scrollElapsed;
    double scrollDuration;
};

extern ScrollState scrollState;

// The exact velocity that marks an index-strip drag.
#define INDEX_DRAG_VELOCITY 20.0

#define TIMER_KINETIC 10010
#define TIMER_SCROLL_TO 10012
#define TIMER_TRANSITION 10015
#define TIMER_PERIOD_MS 11

// In pixels; displayScale comes from the skin header.
#define DRAG_THRESHOLD (12 * displayScale)
#define ADD_BUTTON_SIZE (40 * displayScale)

// Animates the current page's scroll offset to target (clamped to 0..maxScroll).
void ScrollTo(HWND window, LONG target, LONG durationMs);
LRESULT CALLBACK OnTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
