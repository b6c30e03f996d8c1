// Touch, scrolling and the open/close animation of the settings list.
#pragma once

#include "win32.h"

#define TIMER_KINETIC 10010
#define TIMER_SCROLL_TO 10012
#define TIMER_OPEN_CLOSE 10015
#define TIMER_PERIOD_MS 11

#define OPEN_DURATION_MS 300
#define CLOSE_DURATION_MS 150
#define GLIDE_BACK_DURATION_MS 300
// A touch that moves no further than this (pixels, vertically) is still a tap.
#define DRAG_THRESHOLD 5

struct TouchState {
    POINT touchDownPoint;
    DWORD touchDownTime;
    POINT lastTouchPoint;
    DWORD lastMoveTime;  // last drag move or kinetic step
    bool dragActive;
    double scrollVelocity;  // pixels per ms, positive when the finger moves down
};

struct GlideState {
    DWORD glideStartTime;
    int glideFrom;
    int glideDistance;
    double glideDuration;
};

struct OpenCloseTiming {
    DWORD animStartTime;
    int animDuration;
};

extern TouchState settingsTouch;        // owned by touch.cpp
extern GlideState settingsGlide;        // owned by timers.cpp
extern OpenCloseTiming settingsOpenClose;  // owned by timers.cpp

void ResetInteraction();
void StartScrollTo(HWND window, int target, int durationMs);
void StartOpenCloseAnimation(HWND window, int direction, int durationMs);
void OpenChoiceRow(HWND window, int row);
// The time from one tick count to a later one, never 0, so that a speed formed from it stays finite.
double ElapsedAtLeastOne(DWORD from, DWORD to);
