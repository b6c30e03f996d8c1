// Whether the display the home's launchers show on is there: its server's socket, found as the
// launcher's SDL would choose it (SDL_VIDEODRIVER, then DISPLAY, then WAYLAND_DISPLAY).
#pragma once
#include <string>

#include <sys/types.h>

enum class DisplayState {
    Up,       // its socket takes a connection
    Refused,  // its socket is there but nobody answers (a server that crashed, or not up yet)
    Gone,     // its socket is gone: a server that ended
    Unknown,  // none named, a remote one, or a launcher that needs none (TARVEL_VIDEO=headless)
};

// Which socket file answered: a server started later under the same name makes a new one.
struct DisplaySocket {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const DisplaySocket&) const = default;
};

// The display as named in the environment, e.g. "X :3" or "Wayland wayland-0"; empty for none.
std::string WatchedDisplayName();
// Its state now, and the socket file found (zero when none).
DisplayState ProbeDisplay(DisplaySocket* socket);
