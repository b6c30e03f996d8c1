// What every presenter that draws into pixels of its own does alike: the device screen put into
// a window's 0x00RRGGBB pixels by a whole zoom, centred where the window covers the output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/internal/windowing.h"

// Where the device screen sits in the window: a whole zoom factor, and an offset in full screen.
struct HostPlacement {
    int zoom = 1;
    int offsetX = 0;
    int offsetY = 0;
    bool operator==(const HostPlacement&) const = default;
};

// Pixels of a window: width x height, each row `pitch` bytes after the one before.
struct HostPixels {
    uint32_t* pixels;
    int width, height;
    size_t pitch;
};

// The largest whole zoom of a width x height screen that fits targetWidth x targetHeight, centred.
HostPlacement HostFitPlacement(int targetWidth, int targetHeight, int width, int height);
// The device screen follows a window of width x height pixels: whole device pixels at zoom, and our
// windows that filled the screen or its work area fill the new one. Nothing for an empty window.
void HostScreenFollowWindow(int width, int height, int zoom);
// The screen point under a window point (wx, wy) at placement.
void HostUnzoomPoint(const HostPlacement& at, int wx, int wy, int* x, int* y);
// Puts an area of the screen (its pixels at view, top-down) into target at placement, zoomed;
// what falls outside target is cut off.
void HostZoomInto(const HostPixels& target, const HostScreenView& view, const RECT& area, const HostPlacement& at);
// Black where the zoomed screen of sw x sh does not come: the bands above, below and beside it.
void HostFillAround(const HostPixels& target, int sw, int sh, const HostPlacement& at);
// A window's remainder beside and below the zoomed screen (a size no multiple of the zoom) takes
// the screen's edge pixels on: the last column carried right, the last row carried down, for the
// rows and columns the area's zoomed pixels in target cover. The screen sits at the window's top left.
void HostExtendEdges(const HostPixels& target, int sw, int sh, const HostPlacement& at, const RECT& area);
// The window pixels that an area of the screen covers at placement, cut to the target.
RECT HostZoomedArea(const HostPixels& target, const RECT& area, const HostPlacement& at);
// Sets the top byte of each pixel of an area: a compositor shows 0x00RRGGBB pixels of an XRGB
// buffer as they are, but its screenshots keep that byte as their alpha.
void HostMakeOpaque(const HostPixels& target, const RECT& area);
