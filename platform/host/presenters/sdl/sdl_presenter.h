// What the SDL backends share: one SDL window showing the device screen, zoomed by a whole factor
// on a large desktop and full screen on a handheld, its events, its wait and its cursors
// (sdl_window.cpp). A backend adds only how the composed screen is drawn into the window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/host/presenters/presenters.h"
#include "platform/host/presenters/zoom.h"


struct HostSdlDrawing {
    const char* name;  // for a report of why it cannot draw
    // After the window is made. False when this way cannot draw there (the run goes headless).
    bool (*open)(SDL_Window* window);
    // Puts the changed area of the screen (width x height pixels 0x00RRGGBB, top-down), whose
    // pixels are in view, into the window at placement; the rest is as the last call left it. A
    // way that must draw everything again (a new surface or placement) takes the whole screen.
    void (*draw)(SDL_Window* window, const HostScreenView& view, int width, int height, const RECT& changed,
                 HostPlacement* placement);
    // Before the window is destroyed.
    void (*close)();
};

// A backend's table: the shared SDL window under the backend's name. When it is chosen it calls
// HostSdlUseDrawings with its ways of drawing, the first that can draw on the driver in use
// drawing (none: the program says why and exits with 1).
HostPresenter HostSdlPresenter(const char* name);
void HostSdlUseDrawings(std::vector<const HostSdlDrawing*> drawings);
// The ways: into the window's surface (fast, but not on every driver: none under Wayland without
// OpenGL), and through an SDL renderer with a streaming texture.
const HostSdlDrawing* HostSdlSurfaceDrawing();
const HostSdlDrawing* HostSdlRendererDrawing();
// In a window covering the output of targetWidth x targetHeight pixels, the largest whole zoom of
// the screen that fits, centred; a window of the zoomed size keeps its placement.
void HostSdlFit(SDL_Window* window, int targetWidth, int targetHeight, int width, int height, HostPlacement* placement);

// SDL's Wayland driver ends a broken connection with SDL_QUIT, as it ends a closed last window:
// true when the window's Wayland connection has broken (false on any other driver).
bool HostSdlWaylandConnectionBroken(SDL_Window* window);

// Whether the X display of DISPLAY has a window manager (_NET_SUPPORTING_WM_CHECK on its root).
bool HostX11HasWindowManager();
