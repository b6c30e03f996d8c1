// The sliding change between two pages, played from two frozen frames.
#pragma once

#include "win32.h"

#define SlideForward 0  // the new page enters from the right
#define SlideBack 1     // the new page enters from the left

struct PageTransition {
    BYTE active;      // touch, keys and the title bar's add button test it
    LONG mode;        // SlideForward or SlideBack
    LONG durationMs;  // above 0
    DWORD startTick;  // the dispatcher may move it: the slide then plays in full from now
    double progress;  // 0.0 to 1.0, set by the timer step
};

extern PageTransition pageTransition;

// Snapshots the frame, composes the new page aside and starts the slide; a duration of 0 does
// nothing.
void StartTransition(HWND window, LONG mode, LONG durationMs);
// One slide frame into frameBuffer at the current progress; ends the transition at 1.0.
void DrawTransitionFrame(HWND window);
// Ends the slide as its last frame does: the next paint shows the new page alone.
void EndTransition(HWND window);
