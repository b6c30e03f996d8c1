// The SDL presenter ("sdl"): the composed screen is copied, zoomed, into the window's own surface
// (framebuffer acceleration off, so no OpenGL is loaded) where the video driver gives one; where
// it gives none (Wayland), the renderer draws.
#include <algorithm>

#include "platform/host/windowing/presenter_sdl.h"

namespace {

bool Open(SDL_Window* window) { return SDL_GetWindowSurface(window) != nullptr; }

void Draw(SDL_Window* window, const uint32_t* screen, int sw, int sh, HostSdlPlacement* placement) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    HostSdlFit(window, target->w, target->h, sw, sh, placement);
    int zoom = placement->zoom;
    SDL_LockSurface(target);
    bool direct = target->format->BytesPerPixel == 4 && target->format->Rmask == 0x00FF0000 &&
                  target->format->Gmask == 0x0000FF00 && target->format->Bmask == 0x000000FF;
    for (int y = 0; y < sh; ++y) {
        for (int dy = 0; dy < zoom; ++dy) {
            int ty = placement->offsetY + y * zoom + dy;
            if (ty < 0 || ty >= target->h) continue;
            auto* row = reinterpret_cast<uint8_t*>(target->pixels) + static_cast<size_t>(ty) * target->pitch;
            const uint32_t* from = &screen[static_cast<size_t>(y) * sw];
            for (int x = 0; x < sw; ++x) {
                uint32_t p = from[x];
                if (!direct) p = SDL_MapRGB(target->format, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
                for (int dx = 0; dx < zoom; ++dx) {
                    int tx = placement->offsetX + x * zoom + dx;
                    if (tx < 0 || tx >= target->w) continue;
                    if (target->format->BytesPerPixel == 4) reinterpret_cast<uint32_t*>(row)[tx] = p;
                    else if (target->format->BytesPerPixel == 2) reinterpret_cast<uint16_t*>(row)[tx] = static_cast<uint16_t>(p);
                }
            }
        }
    }
    SDL_UnlockSurface(target);
    SDL_UpdateWindowSurface(window);
}

void Close() {}

const HostSdlDrawing SURFACE = {"window surface", Open, Draw, Close};

// The surface where the driver has one, else the renderer.
void Start() { HostSdlUseDrawings({&SURFACE, HostSdlRendererDrawing()}); }

}  // namespace

const HostSdlDrawing* HostSdlSurfaceDrawing() { return &SURFACE; }

const HostPresenter* HostSdlSurfacePresenter() {
    static const HostPresenter table = HostSdlPresenter("sdl", Start);
    return &table;
}
