// The SDL renderer presenter ("sdl-renderer", and the "sdl" presenter's way where the video driver
// gives a window no surface, as under Wayland): the composed screen goes into a streaming texture
// that the renderer scales, by the whole zoom, into the window.

#include "platform/host/presenters/sdl/sdl_presenter.h"

namespace {

struct RendererDrawing {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
};

RendererDrawing drawing;

void DropTexture() {
    if (drawing.texture) SDL_DestroyTexture(drawing.texture);
    drawing.texture = nullptr;
    drawing.textureWidth = drawing.textureHeight = 0;
}

bool Open(SDL_Window* window) {
    drawing.renderer = SDL_CreateRenderer(window, -1, 0);
    return drawing.renderer != nullptr;
}

void Draw(SDL_Window* window, const HostScreenView& changedView, int sw, int sh, const RECT& changed,
          HostPlacement* placement) {
    if (!drawing.renderer) return;
    RECT area = changed;
    HostScreenView view = changedView;
    if (!drawing.texture || drawing.textureWidth != sw || drawing.textureHeight != sh) {
        DropTexture();
        // 0x00RRGGBB as the screen holds it, the top byte ignored.
        drawing.texture = SDL_CreateTexture(drawing.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, sw, sh);
        if (!drawing.texture) return;
        drawing.textureWidth = sw;
        drawing.textureHeight = sh;
        area = RECT{0, 0, sw, sh};
        view = HostScreenView{HostComposeScreen().data(), static_cast<size_t>(sw)};
    }
    // The texture keeps what it was given; only the changed rows and columns go up again.
    SDL_Rect part{static_cast<int>(area.left), static_cast<int>(area.top), static_cast<int>(area.right - area.left),
                  static_cast<int>(area.bottom - area.top)};
    if (SDL_UpdateTexture(drawing.texture, &part, view.pixels, static_cast<int>(view.pitch * sizeof(uint32_t))) != 0)
        return;
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(drawing.renderer, &outputWidth, &outputHeight);
    HostSdlFit(window, outputWidth, outputHeight, sw, sh, placement);
    SDL_Rect target{placement->offsetX, placement->offsetY, sw * placement->zoom, sh * placement->zoom};
    SDL_SetRenderDrawColor(drawing.renderer, 0, 0, 0, 255);
    SDL_RenderClear(drawing.renderer);
    SDL_RenderCopy(drawing.renderer, drawing.texture, nullptr, &target);
    SDL_RenderPresent(drawing.renderer);
}

void Close() {
    DropTexture();
    if (drawing.renderer) SDL_DestroyRenderer(drawing.renderer);
    drawing.renderer = nullptr;
}

const HostSdlDrawing RENDERER = {.name = "renderer", .open = Open, .draw = Draw, .close = Close};


}  // namespace

const HostSdlDrawing* HostSdlRendererDrawing() { return &RENDERER; }

const HostPresenter* HostSdlRendererPresenter() {
    static const HostPresenter table = HostSdlPresenter("sdl-renderer");
    HostSdlUseDrawings({&RENDERER});
    return &table;
}
