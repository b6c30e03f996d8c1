// Whether SDL's Wayland connection has broken, in a file of its own: SDL's window-system header
// brings Xlib's macros (None, Bool, ...) with it, which the host's own headers must not meet.
// Declared in sdl_presenter.h.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

bool HostSdlWaylandConnectionBroken(SDL_Window* window);

bool HostSdlWaylandConnectionBroken(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    // SDL has it open already; it is not loaded for this.
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library) return false;
    auto getError = reinterpret_cast<int (*)(void*)>(dlsym(library, "wl_display_get_error"));
    bool broken = getError && getError(info.info.wl.display) != 0;
    dlclose(library);
    return broken;
}
