// What the SDL backends share: one SDL window showing the device screen, zoomed by a whole factor
// on a large desktop and full screen on a handheld, its events, its wait and its cursors
// (presenter_sdl.cpp). A backend adds only how the composed screen is drawn into the window.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/host/windowing/presenter.h"

// Where the device screen sits in the window: a whole zoom factor, and an offset in full screen.
struct HostSdlPlacement {
    int zoom = 1;
    int offsetX = 0;
    int offsetY = 0;
};

struct HostSdlDrawing {
    // After the window is made. False when this way cannot draw there (the run goes headless).
    bool (*open)(SDL_Window* window);
    // Puts the screen (width x height pixels 0x00RRGGBB, top-down) into the window at placement.
    void (*draw)(SDL_Window* window, const uint32_t* screen, int width, int height, HostSdlPlacement* placement);
    // Before the window is destroyed.
    void (*close)();
};

// A backend's table: the shared SDL window under the backend's name; its start calls
// HostSdlUseDrawing with its way of drawing.
HostPresenter HostSdlPresenter(const char* name, void (*start)());
void HostSdlUseDrawing(const HostSdlDrawing* drawing);
// In a full-screen window of targetWidth x targetHeight pixels, the largest whole zoom of the
// screen that fits, centred; a window of the zoomed size keeps its placement.
void HostSdlFit(SDL_Window* window, int targetWidth, int targetHeight, int width, int height, HostSdlPlacement* placement);
