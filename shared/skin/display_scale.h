// The integer that multiplies every pixel size, font height and skin coordinate: 1 on a screen
// whose short side is 240 pixels, 2 on 480. Each program sets it at start-up, before it creates
// its fonts or loads the skin, and again whenever the screen's size gives another one
// (FollowDisplayScale); everything else only reads it.
#pragma once

#include "win32.h"

extern int displayScale;

// MulDiv(1, shorter side, 240): 1 on a 240-pixel short side, 2 on 480.
int ComputeDisplayScale(int horizontalResolution, int verticalResolution);
// The scale the screen of the window's device context gives now.
int ScreenDisplayScale(HWND window);
