// The display opens on a thread of the host's while the program sets itself up: loading SDL with
// its libraries and meeting the display server take longer than the program's own start. The
// program's window thread stays the only one that draws; it waits for the opening where it first
// needs the display, or the screen's size when only the display can tell it.
#include <errno.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/host/windowing/presenter_calls.h"
#include "platform/host/windowing/screen_memory.h"
#include "platform/host/windowing/window_state.h"

namespace {

// A variable set for our own process only while the display opens; the programs we start keep theirs.
struct ScopedVariable {
    const char* name;
    bool had;
    std::string previous;
    ScopedVariable(const char* variable, const char* value, bool onlyIfUnset) : name(variable) {
        const char* kept = std::getenv(name);
        had = kept != nullptr;
        previous = kept ? kept : "";
        if (!had || !onlyIfUnset) setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (had) setenv(name, previous.c_str(), 1);
        else unsetenv(name);
    }
};

struct DisplayOpening {
    std::atomic<bool> pending{false};
    std::recursive_mutex lock;
    bool applied = false;
    std::thread opener;
    std::string program;
    bool scripted = false;
    bool headless = false;
    int askedWidth = 0, askedHeight = 0;  // 0 x 0: auto
    std::string key;                      // of the display, for the size it gave the last start
    int recalledWidth = 0, recalledHeight = 0;  // that size; 0 x 0 when none was known
    HostScreenChoice choice{};
    std::string why;
    HostDisplayKind kind = HostDisplayKind::None;
    // Set in this thread before the opener starts (the environment is not safe to change while
    // another thread reads it), restored once it is done.
    std::optional<ScopedVariable> compose;
    std::optional<ScopedVariable> bus;
    std::optional<ScopedVariable> x11Class, waylandAppId;

    ~DisplayOpening() {
        if (opener.joinable()) opener.join();
    }
};

DisplayOpening opening;
thread_local bool onOpener = false;

void OpenDisplay() {
    opening.kind = HostPresenterOpenDisplay(opening.askedWidth, opening.askedHeight, &opening.choice, &opening.why);
}

// Only a display server named in the environment is worth the wait on a thread; without one the
// answer comes at once, before the program's first window, which a missing display refuses.
bool DisplayNamed() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver && std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool HasTopLevelWindow() {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    for (auto& [value, window] : hostWindowing.windows) {
        if (!window->destroying && !(window->style & WS_CHILD)) return true;
    }
    return false;
}

void ApplyOpening() {
    opening.compose.reset();
    opening.bus.reset();
    opening.x11Class.reset();
    opening.waylandAppId.reset();
    if (!opening.headless && opening.kind != HostDisplayKind::Real) {
        if (opening.kind == HostDisplayKind::None && opening.scripted) {
            std::fprintf(stderr, "tarvel: no display (%s); running headless\n", opening.why.c_str());
            HostPresenterFallBack();
        } else if (!opening.scripted) {
            HostRefuseWindows(opening.program + ": no display (" + opening.why +
                              "); set DISPLAY or WAYLAND_DISPLAY, or TARVEL_VIDEO=headless to run without one");
            // A window made while the display was opening is refused now.
            if (HasTopLevelWindow()) HostEndIfWindowsRefused();
        }
    }
    if (opening.choice.replaced) {
        std::fprintf(stderr, "TARVEL_SCREEN=%dx%d cannot be shown whole on this display; using %dx%d\n",
                     opening.askedWidth, opening.askedHeight, opening.choice.width, opening.choice.height);
    }
    if (opening.kind == HostDisplayKind::Real &&
        (opening.choice.width != opening.recalledWidth || opening.choice.height != opening.recalledHeight)) {
        HostRememberScreenSize(opening.key, opening.choice.width, opening.choice.height);
    }
    // The windows made meanwhile at the size the last start was given follow another one.
    if (opening.choice.width != HostScreenWidth() || opening.choice.height != HostScreenHeight()) {
        HostResizeScreen(opening.choice.width, opening.choice.height);
    }
}

}  // namespace

void HostStartDisplay(const char* program, bool scripted, bool headless) {
    opening.program = program;
    opening.scripted = scripted;
    opening.headless = headless;
    HostAskedScreenSize(&opening.askedWidth, &opening.askedHeight);
    opening.key = HostDisplayKey(opening.askedWidth, opening.askedHeight);
    // The programs take typed letters, not composed ones, yet X's input method would read the
    // locale's whole compose table. Not for SDL's Wayland driver: its xkbcommon cannot map
    // /dev/null and says so on stderr when the keymap comes while the display opens.
    const char* x11 = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (x11 && *x11 && !(driver && std::strcmp(driver, "wayland") == 0))
        opening.compose.emplace("XCOMPOSEFILE", "/dev/null", false);
    // Without a session bus SDL's connection to one would start a helper program to find it.
    opening.bus.emplace("DBUS_SESSION_BUS_ADDRESS", "disabled:", true);
    // SDL names the window's class (X11) and app id (Wayland) by these: the desktop entry's ID,
    // org.tarvel.Tarvel for Tarvel.exe, so that task bars tie the window to its entry and icon.
    std::string id = HostDesktopId();
    opening.x11Class.emplace("SDL_VIDEO_X11_WMCLASS", id.c_str(), true);
    opening.waylandAppId.emplace("SDL_VIDEO_WAYLAND_WMCLASS", id.c_str(), true);
    if (headless || !DisplayNamed()) {
        OpenDisplay();
        ApplyOpening();
        return;
    }
    // The size this display gave the last start is the screen's meanwhile; without one, the first
    // call for the size waits.
    if (HostRecalledScreenSize(opening.key, &opening.recalledWidth, &opening.recalledHeight))
        HostSetScreenSize(opening.recalledWidth, opening.recalledHeight);
    else HostSetScreenAwait(HostAwaitDisplay);
    opening.pending.store(true, std::memory_order_release);
    opening.opener = std::thread([] {
        onOpener = true;
        OpenDisplay();
        HostPresenterLeaveThread();
    });
}

std::string HostDesktopId() {
    std::string name = program_invocation_short_name;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return "org.tarvel." + name;
}

bool HostScreenDecidedByDisplay(bool headless) {
    int width, height;
    return !headless && DisplayNamed() && !HostAskedScreenSize(&width, &height);
}

void HostAwaitDisplay() {
    if (!opening.pending.load(std::memory_order_acquire)) return;
    if (onOpener) return;
    std::lock_guard<std::recursive_mutex> guard(opening.lock);
    // Applying sizes the screen, which asks for the size again: that call goes on.
    if (opening.applied) return;
    opening.applied = true;
    opening.opener.join();
    ApplyOpening();
    HostSetScreenAwait(nullptr);
    opening.pending.store(false, std::memory_order_release);
}
