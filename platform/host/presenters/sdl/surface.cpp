// The SDL presenter ("sdl"): the composed screen is copied, zoomed, into the window's own surface
// (framebuffer acceleration off, so no OpenGL is loaded) where the video driver gives one; where
// it gives none (Wayland), the renderer draws. Only what changed is copied and shown.
#include "platform/host/presenters/sdl/sdl_presenter.h"
#include "platform/host/presenters/zoom.h"

namespace {

struct SurfaceDrawing {
    int width = -1, height = -1;  // of the window surface the last draw filled
    HostPlacement placement;
};

SurfaceDrawing drawn;

bool Open(SDL_Window* window) { return SDL_GetWindowSurface(window) != nullptr; }

bool IsXrgb(const SDL_PixelFormat* format) {
    return format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000 && format->Gmask == 0x0000FF00 &&
           format->Bmask == 0x000000FF;
}

// Any other pixel format: one pixel at a time through SDL's mapping.
void DrawMapped(SDL_Surface* target, const HostScreenView& view, const RECT& area, const HostPlacement& at) {
    for (int y = area.top; y < area.bottom; ++y) {
        const uint32_t* from = view.pixels + static_cast<size_t>(y - area.top) * view.pitch;
        for (int dy = 0; dy < at.zoom; ++dy) {
            int ty = at.offsetY + y * at.zoom + dy;
            if (ty < 0 || ty >= target->h) continue;
            auto* row = static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(ty) * target->pitch;
            for (int x = area.left; x < area.right; ++x) {
                uint32_t p = from[x - area.left];
                p = SDL_MapRGB(target->format, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
                for (int dx = 0; dx < at.zoom; ++dx) {
                    int tx = at.offsetX + x * at.zoom + dx;
                    if (tx < 0 || tx >= target->w) continue;
                    if (target->format->BytesPerPixel == 4) reinterpret_cast<uint32_t*>(row)[tx] = p;
                    else if (target->format->BytesPerPixel == 2) reinterpret_cast<uint16_t*>(row)[tx] = static_cast<uint16_t>(p);
                }
            }
        }
    }
}

// Black where the zoomed screen does not come: the bands above and below it, and beside it.
void FillAround(SDL_Surface* target, int sw, int sh, const HostPlacement& at) {
    int left = at.offsetX, top = at.offsetY, right = at.offsetX + sw * at.zoom, bottom = at.offsetY + sh * at.zoom;
    SDL_Rect bands[4] = {{0, 0, target->w, top},
                         {0, bottom, target->w, target->h - bottom},
                         {0, top, left, bottom - top},
                         {right, top, target->w - right, bottom - top}};
    Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    for (const SDL_Rect& band : bands) {
        if (band.w > 0 && band.h > 0) SDL_FillRect(target, &band, black);
    }
}

void Draw(SDL_Window* window, const HostScreenView& changedView, int sw, int sh, const RECT& changed,
          HostPlacement* placement) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    HostSdlFit(window, target->w, target->h, sw, sh, placement);
    RECT area = changed;
    HostScreenView view = changedView;
    // A new surface or placement holds nothing of the last draw: all of it again, on black.
    bool fresh = target->w != drawn.width || target->h != drawn.height || *placement != drawn.placement;
    if (fresh) {
        FillAround(target, sw, sh, *placement);
        area = RECT{0, 0, sw, sh};
        view = HostScreenView{HostComposeScreen().data(), static_cast<size_t>(sw)};
        drawn.width = target->w;
        drawn.height = target->h;
        drawn.placement = *placement;
    }
    SDL_LockSurface(target);
    HostPixels pixels{static_cast<uint32_t*>(target->pixels), target->w, target->h, static_cast<size_t>(target->pitch)};
    if (IsXrgb(target->format)) HostZoomInto(pixels, view, area, *placement);
    else DrawMapped(target, view, area, *placement);
    SDL_UnlockSurface(target);
    RECT shown = fresh ? RECT{0, 0, target->w, target->h} : HostZoomedArea(pixels, area, *placement);
    if (shown.left >= shown.right || shown.top >= shown.bottom) return;
    SDL_Rect update{static_cast<int>(shown.left), static_cast<int>(shown.top),
                    static_cast<int>(shown.right - shown.left), static_cast<int>(shown.bottom - shown.top)};
    SDL_UpdateWindowSurfaceRects(window, &update, 1);
}

void Close() { drawn = SurfaceDrawing{}; }

const HostSdlDrawing SURFACE = {.name = "window surface", .open = Open, .draw = Draw, .close = Close};

}  // namespace

const HostSdlDrawing* HostSdlSurfaceDrawing() { return &SURFACE; }

const HostPresenter* HostSdlSurfacePresenter() {
    static const HostPresenter table = HostSdlPresenter("sdl");
    // The surface where the driver has one, else the renderer.
    HostSdlUseDrawings({&SURFACE, HostSdlRendererDrawing()});
    return &table;
}
