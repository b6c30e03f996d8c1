// SDL2 is opened at the first SDL call rather than when the program starts: a headless run never
// loads it nor the fifty libraries it needs. Each call here goes on to the library's own; when
// the library cannot be opened, each fails the way SDL reports a failure.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace {

// The build's own SDL2 first, then whatever the loader finds by name.
const char* const LIBRARY_NAMES[] = {
#ifdef TARVEL_SDL2_LIBDIR
    TARVEL_SDL2_LIBDIR "/libSDL2-2.0.so.0",
#endif
    "libSDL2-2.0.so.0", "libSDL2-2.0.so", "libSDL2.so"};

// Null until Open succeeds. It is written only inside the call_once and read after it, so readers
// need no lock. The handle stays open once taken, because every forwarder keeps a function pointer
// into the library.
void* library;
// Filled only when every name has failed. SDL_GetError hands out a pointer to it, so it has to
// outlive the call, as static storage does.
char openError[512];
// A failed attempt counts as done too: the names are not tried again, and later calls go on
// failing with the same text.
std::once_flag opening;

// Tries the names in order and stops at the first that loads, leaving openError empty. Runs
// through Resolve only, under the once flag.
void Open() {
    for (const char* name : LIBRARY_NAMES) {
        // RTLD_LOCAL keeps the library's symbols out of the global lookup, where they would share
        // their names with the forwarders below. RTLD_LAZY puts off binding its functions until
        // they are called.
        library = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
        if (library) return;
    }
    // dlerror tells of the latest failure only, so the reason given is that of the last name
    // tried, and it may be null.
    const char* reason = dlerror();
    std::snprintf(openError, sizeof(openError), "SDL2 cannot be loaded (%s)", reason ? reason : "not found");
}

// The first caller on whichever thread opens the library, and others arriving meanwhile wait in
// call_once until that is over. Null means either that there is no library or that it lacks this
// function; the forwarders treat both alike.
void* Resolve(const char* name) {
    std::call_once(opening, Open);
    return library ? dlsym(library, name) : nullptr;
}

}  // namespace

// Defines a function under SDL's own name with C linkage, so callers elsewhere use the SDL header
// as usual. The static pointer is looked up at the first call, safely across threads, and a null
// is kept as well. Its type comes from the header's declaration through decltype. The arguments
// come with their parentheses, so "real arguments" expands to a call; a void function passes
// (void)0 as its failure so that both branches of the conditional are void.
#define FORWARD(result, name, parameters, arguments, failure)                          \
    extern "C" result SDLCALL name parameters {                                        \
        static auto* const real = reinterpret_cast<decltype(&name)>(Resolve(#name)); \
        return real ? real arguments : failure;                                        \
    }

// The last argument must be a value that callers already take for failure. Without the library
// SDL_Init gives -1, so StartVideo's comparison with 0 is false and its caller asks SDL_GetError
// why; SDL_PollEvent gives 0, which ends an event loop.
FORWARD(int, SDL_Init, (Uint32 flags), (flags), -1)
FORWARD(void, SDL_Quit, (void), (), (void)0)
FORWARD(void, SDL_TLSCleanup, (void), (), (void)0)
FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
FORWARD(int, SDL_GetDesktopDisplayMode, (int index, SDL_DisplayMode* mode), (index, mode), -1)
FORWARD(int, SDL_GetDisplayUsableBounds, (int index, SDL_Rect* rect), (index, rect), -1)
FORWARD(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
        (title, x, y, w, h, flags), nullptr)
FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window), (void)0)
FORWARD(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)
FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h), (void)0)
FORWARD(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)
FORWARD(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window), -1)
FORWARD(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int count),
        (window, rects, count), -1)
FORWARD(int, SDL_FillRect, (SDL_Surface * surface, const SDL_Rect* rect, Uint32 color), (surface, rect, color), -1)
FORWARD(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title), (void)0)
FORWARD(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon), (void)0)
FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
        (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
        (pixels, width, height, depth, pitch, format), nullptr)
FORWARD(void, SDL_FreeSurface, (SDL_Surface * surface), (surface), (void)0)
FORWARD(void, SDL_MinimizeWindow, (SDL_Window * window), (window), (void)0)
FORWARD(void, SDL_RestoreWindow, (SDL_Window * window), (window), (void)0)
FORWARD(void, SDL_RaiseWindow, (SDL_Window * window), (window), (void)0)
FORWARD(void, SDL_ShowWindow, (SDL_Window * window), (window), (void)0)
FORWARD(int, SDL_LockSurface, (SDL_Surface * surface), (surface), -1)
FORWARD(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface), (void)0)
FORWARD(Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b), (format, r, g, b), 0)
FORWARD(SDL_Cursor*, SDL_CreateSystemCursor, (SDL_SystemCursor id), (id), nullptr)
FORWARD(void, SDL_FreeCursor, (SDL_Cursor * cursor), (cursor), (void)0)
FORWARD(void, SDL_SetCursor, (SDL_Cursor * cursor), (cursor), (void)0)
FORWARD(Uint32, SDL_RegisterEvents, (int count), (count), static_cast<Uint32>(-1))
FORWARD(int, SDL_PushEvent, (SDL_Event * event), (event), -1)
FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)
FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
FORWARD(int, SDL_ShowCursor, (int toggle), (toggle), -1)
FORWARD(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags), nullptr)
FORWARD(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), (void)0)
FORWARD(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
        (renderer, format, access, w, h), nullptr)
FORWARD(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), (void)0)
FORWARD(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
        (texture, rect, pixels, pitch), -1)
FORWARD(int, SDL_LockTexture, (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),
        (texture, rect, pixels, pitch), -1)
FORWARD(void, SDL_UnlockTexture, (SDL_Texture * texture), (texture), (void)0)
FORWARD(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h), -1)
FORWARD(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a), -1)
FORWARD(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
FORWARD(int, SDL_RenderCopy, (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* source, const SDL_Rect* target),
        (renderer, texture, source, target), -1)
FORWARD(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), (void)0)
FORWARD(int, SDL_GetWindowBordersSize, (SDL_Window * window, int* top, int* left, int* bottom, int* right),
        (window, top, left, bottom, right), -1)
FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h), (void)0)
FORWARD(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int w, int h), (window, w, h), (void)0)
FORWARD(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y), (void)0)
FORWARD(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y), (void)0)
FORWARD(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info), SDL_FALSE)
FORWARD(int, SDL_ShowSimpleMessageBox, (Uint32 flags, const char* title, const char* message, SDL_Window* window),
        (flags, title, message, window), -1)

extern "C" const char* SDLCALL SDL_GetError(void) {
    // Resolve comes before openError is read, so even a program whose first SDL call is this one
    // gets the reason filled in.
    static auto* const real = reinterpret_cast<decltype(&SDL_GetError)>(Resolve("SDL_GetError"));
    return real ? real() : openError;
}
