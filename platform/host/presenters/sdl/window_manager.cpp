// Whether an X display has a window manager: one that follows the desktop conventions names its
// check window in _NET_SUPPORTING_WM_CHECK on the root. libX11 is opened here only for this, as
// SDL opens it for itself; a display that cannot be asked counts as managed, the old default.
#include <dlfcn.h>

#include "platform/host/presenters/sdl/sdl_presenter.h"

namespace {

// The few libX11 calls needed, by the shapes libX11 gives them.
using OpenDisplayCall = void* (*)(const char*);
using CloseDisplayCall = int (*)(void*);
using InternAtomCall = unsigned long (*)(void*, const char*, int);
using RootWindowCall = unsigned long (*)(void*);
using GetPropertyCall = int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*,
                                int*, unsigned long*, unsigned long*, unsigned char**);
using FreeCall = int (*)(void*);

const unsigned long WINDOW_ATOM = 33;  // XA_WINDOW

}  // namespace

bool HostX11HasWindowManager() {
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library) return true;
    auto openDisplay = reinterpret_cast<OpenDisplayCall>(dlsym(library, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplayCall>(dlsym(library, "XCloseDisplay"));
    auto internAtom = reinterpret_cast<InternAtomCall>(dlsym(library, "XInternAtom"));
    auto rootWindow = reinterpret_cast<RootWindowCall>(dlsym(library, "XDefaultRootWindow"));
    auto getProperty = reinterpret_cast<GetPropertyCall>(dlsym(library, "XGetWindowProperty"));
    auto release = reinterpret_cast<FreeCall>(dlsym(library, "XFree"));
    bool managed = true;
    void* display = openDisplay && closeDisplay && internAtom && rootWindow && getProperty && release
                        ? openDisplay(nullptr)
                        : nullptr;
    if (display) {
        // Only an existing atom: asking must not create it.
        unsigned long check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", 1);
        unsigned long type = 0, items = 0, after = 0;
        int format = 0;
        unsigned char* data = nullptr;
        managed = check != 0 &&
                  getProperty(display, rootWindow(display), check, 0, 1, 0, WINDOW_ATOM, &type, &format, &items, &after,
                              &data) == 0 &&
                  type == WINDOW_ATOM && items == 1;
        if (data) release(data);
        closeDisplay(display);
    }
    dlclose(library);
    return managed;
}
