#include "tools/home/display_watch.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

struct Watched {
    bool wayland = false;
    std::string name;  // DISPLAY or WAYLAND_DISPLAY as given
    std::string path;  // its socket; empty when it cannot be told (a remote X display)
};

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// ":3", ":3.0" and "unix:3" are a local X server's socket; "host:3" goes over the network.
std::string XSocketPath(const std::string& display) {
    size_t colon = display.rfind(':');
    if (colon == std::string::npos) return "";
    std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return "";
    std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return "";
    return "/tmp/.X11-unix/X" + number;
}

std::string WaylandSocketPath(const std::string& display) {
    if (!display.empty() && display[0] == '/') return display;
    std::string runtime = Variable("XDG_RUNTIME_DIR");
    return runtime.empty() ? "" : runtime + "/" + display;
}

Watched Find() {
    Watched watched;
    if (Variable("TARVEL_VIDEO") == "headless") return watched;
    std::string driver = Variable("SDL_VIDEODRIVER");
    if (!driver.empty() && driver != "x11" && driver != "wayland") return watched;
    std::string x11 = Variable("DISPLAY"), wayland = Variable("WAYLAND_DISPLAY");
    if (driver == "wayland" || (driver.empty() && x11.empty())) {
        if (!wayland.empty()) watched = Watched{true, wayland, WaylandSocketPath(wayland)};
    } else if (!x11.empty()) {
        watched = Watched{false, x11, XSocketPath(x11)};
    }
    return watched;
}

// 0 when a connection was taken, else the error (ENOENT: no socket there).
int Connect(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t offset = abstract ? 1 : 0;  // a leading NUL: the abstract name X servers also listen on
    if (path.size() + offset >= sizeof address.sun_path) return ENAMETOOLONG;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    int error = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 ? 0 : errno;
    close(fd);
    return error;
}

}  // namespace

std::string WatchedDisplayName() {
    Watched watched = Find();
    if (watched.name.empty()) return "";
    return (watched.wayland ? "Wayland " : "X ") + watched.name;
}

DisplayState ProbeDisplay(DisplaySocket* socket) {
    *socket = DisplaySocket();
    Watched watched = Find();
    if (watched.path.empty()) return DisplayState::Unknown;
    struct stat info;
    if (stat(watched.path.c_str(), &info) == 0) *socket = DisplaySocket{info.st_dev, info.st_ino};
    int error = Connect(watched.path, false);
    if (error == 0) return DisplayState::Up;
    // An X server may still listen on its abstract name after its socket file was cleaned away.
    if (!watched.wayland && Connect(watched.path, true) == 0) return DisplayState::Up;
    return error == ENOENT ? DisplayState::Gone : DisplayState::Refused;
}
