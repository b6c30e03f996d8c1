// Starts a program on an X display on the first CORES processors, waits for its window to show
// and settle, flings it with the X server's test extension (a press, a quick drag, a release),
// then notes every drawing into the window until it has been still for half a second. Writes
// "PRESENTS LATE LONGEST_GAP_NS" on standard output: the presents after the release, and how many
// of them came more than one and a half periods (11 ms) after the one before, i.e. a tick missed.
//   fling_watch CORES FROM_X FROM_Y TO_X TO_Y PROGRAM [ARGUMENTS...]
// Positions are in the window's own pixels.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long long MS = 1'000'000;
constexpr long long TICK_NS = 11 * MS;
constexpr long long LATE_NS = TICK_NS * 3 / 2;
// Drawings closer together than this are one present (one frame may report several rectangles).
constexpr long long SAME_PRESENT_NS = 2 * MS;

long long Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The next event within timeoutNs; false when none came.
bool NextEvent(Display* display, XEvent* event, long long timeoutNs) {
    Clock::time_point until = Clock::now() + std::chrono::nanoseconds(timeoutNs);
    while (XPending(display) == 0) {
        long long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
    XNextEvent(display, event);
    return true;
}

Window WaitForWindow(Display* display, int damageEvent) {
    Window mapped = None;
    XEvent event;
    while (NextEvent(display, &event, 10'000 * MS)) {
        if (event.type == MapNotify && mapped == None) mapped = event.xmap.window;
        if (event.type == damageEvent + XDamageNotify && mapped != None) return mapped;
        if (event.type == CreateNotify) XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
    }
    return None;
}

void Drain(Display* display, long long forNs) {
    Clock::time_point start = Clock::now();
    XEvent event;
    while (Since(start) < forNs) NextEvent(display, &event, forNs - Since(start));
}

void Fling(Display* display, Window window, int fromX, int fromY, int toX, int toY) {
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
    const int steps = 6;
    XTestFakeMotionEvent(display, -1, rootX + fromX, rootY + fromY, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XFlush(display);
    for (int i = 1; i <= steps; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        XTestFakeMotionEvent(display, -1, rootX + fromX + (toX - fromX) * i / steps,
                             rootY + fromY + (toY - fromY) * i / steps, 0);
        XFlush(display);
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: fling_watch CORES FROM_X FROM_Y TO_X TO_Y PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    int cores = std::atoi(argv[1]);
    int fromX = std::atoi(argv[2]), fromY = std::atoi(argv[3]), toX = std::atoi(argv[4]), toY = std::atoi(argv[5]);
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0, xtest = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XTestQueryExtension(display, &xtest, &xtest, &xtest, &xtest)) {
        std::fprintf(stderr, "fling_watch: no X display with the DAMAGE and XTEST extensions\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < std::max(cores, 1); ++i) CPU_SET(i, &set);
        sched_setaffinity(0, sizeof(set), &set);
        execvp(argv[6], argv + 6);
        _exit(127);
    }
    int result = 1;
    Window window = WaitForWindow(display, damageEvent);
    if (window != None) {
        Drain(display, 1000 * MS);  // the page slides in
        Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
        XSync(display, False);
        Drain(display, 200 * MS);
        Fling(display, window, fromX, fromY, toX, toY);
        Clock::time_point released = Clock::now();
        std::vector<long long> presents;
        XEvent event;
        while (Since(released) < 10'000 * MS && NextEvent(display, &event, 500 * MS)) {
            if (event.type != damageEvent + XDamageNotify) continue;
            long long at = Since(released);
            if (presents.empty() || at - presents.back() > SAME_PRESENT_NS) presents.push_back(at);
        }
        XDamageDestroy(display, damage);
        long long late = 0, longest = 0;
        for (size_t i = 1; i < presents.size(); ++i) {
            long long gap = presents[i] - presents[i - 1];
            late += gap > LATE_NS;
            longest = std::max(longest, gap);
        }
        std::printf("%zu %lld %lld\n", presents.size(), late, longest);
        result = presents.size() > 1 ? 0 : 1;
        if (result != 0) std::fprintf(stderr, "fling_watch: the window did not move after the fling\n");
    } else {
        std::fprintf(stderr, "fling_watch: %s showed no window\n", argv[6]);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return result;
}
