// Starts a program on an X display and writes, on standard output, the nanoseconds from its exec
// to its first top-level window mapped and to the first drawing into that window (the server's
// damage report), then ends the program. The same yardstick serves the launcher, the minimal SDL2
// program and a peer such as dmenu, none of which need to know they are measured.
//   window_watch [--stdin FILE] PROGRAM [ARGUMENTS...]      (DISPLAY names the server)
// Exit 0 with "MAP_NS FRAME_NS"; 1 when the program showed no window within ten seconds.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go while they are watched (a program's hidden helper windows): errors about
// the ones already gone are expected.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

long long Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// A child of the root may be a window manager's frame; the program's window is then below it.
bool Watch(Display* display, int damageEvent, Clock::time_point start, pid_t child, long long* mapNs,
           long long* frameNs) {
    Window mapped = None;
    const long long limit = 10'000'000'000LL;
    while (Since(start) < limit) {
        if (XPending(display) == 0) {
            struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 10);
            int status;
            if (waitpid(child, &status, WNOHANG) == child) return false;
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            // Watched from its creation, so that no drawing before the map is missed.
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            XSelectInput(display, event.xcreatewindow.window, SubstructureNotifyMask);
        } else if (event.type == MapNotify && mapped == None) {
            // Override-redirect windows (dmenu's) count too.
            mapped = event.xmap.window;
            *mapNs = Since(start);
        } else if (event.type == damageEvent + XDamageNotify && mapped != None) {
            // Reported once per window (ReportNonEmpty); drawing before the map does not count.
            *frameNs = Since(start);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const char* input = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--stdin") == 0) {
        input = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: window_watch [--stdin FILE] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_watch: no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "window_watch: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        if (input != nullptr) {
            int fd = open(input, O_RDONLY);
            if (fd >= 0) dup2(fd, 0);
        }
        execvp(argv[first], argv + first);
        _exit(127);
    }
    long long mapNs = 0, frameNs = 0;
    bool shown = Watch(display, damageEvent, start, child, &mapNs, &frameNs);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (!shown) {
        std::fprintf(stderr, "window_watch: %s showed no window\n", argv[first]);
        return 1;
    }
    std::printf("%lld %lld\n", mapNs, frameNs);
    return 0;
}
