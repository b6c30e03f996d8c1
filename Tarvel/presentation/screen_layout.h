// The bands of the launcher window and the four client-sized buffers every frame is drawn into.
#pragma once

#include "win32.h"

// Every member but selectionRect is written only by BuildScreen.
struct ScreenLayout {
    RECT clientRect;
    LONG clientHeight;     // height of every back buffer
    RECT statusRect;       // empty when fullScreen is off
    RECT serviceRect;      // tap zone of the dialer service; reaches into the title bar
    RECT titleRect;
    RECT listRect;
    RECT categoryBarRect;
    RECT pageRect;         // listRect extended over the category bar
    LONG listAreaHeight;   // height of listRect
    RECT selectionRect;    // tinted by the highlight; top and bottom -1: none
};

extern ScreenLayout screenLayout;

struct BackBuffer {
    HDC dc;
    HBITMAP bitmap;
};

extern BackBuffer frameBuffer;     // the composed current frame
extern BackBuffer scratchBuffer;   // the highlight tint; lends its context to LoadSkin
extern BackBuffer oldFrameBuffer;  // the outgoing page of a transition
extern BackBuffer newFrameBuffer;  // the incoming page of a transition

#define STATUS_STRIP_UNITS 16
#define TITLE_BAR_UNITS 24
#define CATEGORY_BAR_UNITS 40

// Computes the layout from the window's client size and rebuilds the buffers; loads the skin on
// its first run. Invalidates nothing.
void BuildScreen(HWND window);
// The layout alone, for a client of width x height (BuildScreen's step 2).
void ComputeScreenLayout(LONG width, LONG height, bool fullScreen, int scale);
