// The least a program can do to show a first frame: open the launcher's window, fill it and
// present it once, then end. The window is the one the SDL presenter opens: the screen size
// zoomed by the same whole factor to fit the desktop, or the full screen of a handheld.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int, char**) {
    int width = 240, height = 320;
    if (const char* screen = std::getenv("TARVEL_SCREEN")) std::sscanf(screen, "%dx%d", &width, &height);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_DisplayMode desktop{};
    SDL_Rect usable{0, 0, width, height};
    SDL_GetDesktopDisplayMode(0, &desktop);
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, desktop.w, desktop.h};
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (desktop.w > 0 && desktop.w <= width && desktop.h <= height) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
        int zoom = std::max(static_cast<int>(std::min(usable.w * 0.85 / width, usable.h * 0.85 / height)), 1);
        width *= zoom;
        height *= zoom;
    }
    SDL_Window* window =
        SDL_CreateWindow("Tarvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x20, 0x24, 0x30));
    SDL_UpdateWindowSurface(window);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
