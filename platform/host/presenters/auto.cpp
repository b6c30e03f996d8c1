// The presenter "auto" chooses where the display opens, on the host's thread: Wayland when
// WAYLAND_DISPLAY answers, else X11 when DISPLAY answers; without either, no display.
// SDL_VIDEODRIVER=x11 or wayland keeps to that one; any other of SDL's own drivers is SDL's, and
// so is an X display whose pixels the X11 presenter does not draw.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/presenters/presenters.h"

namespace {

// Whether a compositor listens on WAYLAND_DISPLAY's socket (a name in XDG_RUNTIME_DIR, or a path).
bool WaylandAnswers() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    std::string path = name;
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

HostDisplayKind Open(const HostPresenter* presenter, int askedWidth, int askedHeight, HostScreenChoice* choice,
                     std::string* why) {
    HostSetPresenter(presenter);
    return presenter->openDisplay(askedWidth, askedHeight, choice, why);
}

HostDisplayKind OpenFirstThatAnswers(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::string sdlDriver = driver ? driver : "";
    if (!sdlDriver.empty() && sdlDriver != "x11" && sdlDriver != "wayland")
        return Open(HostSdlSurfacePresenter(), askedWidth, askedHeight, choice, why);
    if (sdlDriver != "x11" && WaylandAnswers())
        return Open(HostWaylandPresenter(), askedWidth, askedHeight, choice, why);
    // X's own reason tells a display that is named but refuses from one that is not named.
    std::string refused;
    if (sdlDriver != "wayland") {
        HostDisplayKind kind = Open(HostX11Presenter(), askedWidth, askedHeight, choice, why);
        if (kind != HostDisplayKind::None) return kind;
        const char* display = std::getenv("DISPLAY");
        if (display && *display) refused = "; " + *why;
        // An X display in pixels of another form (16-bit colour): SDL converts them.
        if (HostX11DisplayUnsupported()) return Open(HostSdlSurfacePresenter(), askedWidth, askedHeight, choice, why);
    }
    HostSetPresenter(HostHeadlessPresenter());
    *why = "neither WAYLAND_DISPLAY nor DISPLAY answers" + refused;
    return HostDisplayKind::None;
}

const HostPresenter AUTO = {.name = "auto", .openDisplay = OpenFirstThatAnswers};

}  // namespace

const HostPresenter* HostAutoPresenter() { return &AUTO; }
