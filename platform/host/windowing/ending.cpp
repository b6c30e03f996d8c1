// How a program ends with its display open. The host's own threads (a presenter's poller) wait on
// records that exit() destroys: each is stopped first, by a handler registered with atexit before
// any exit can run, so that every exit (a script's failed step, a refused window, a library's own
// exit) finds them gone. A display that went away ends the program with one line and exit 1.
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/host/internal/windowing.h"

namespace {

struct ThreadStops {
    std::mutex lock;
    std::vector<void (*)()> stops;
    bool registered = false;
};

ThreadStops threadStops;
std::atomic<bool> displayGone{false};

// Only the process's first thread runs exit()'s destructors with nothing of the program's still
// running beside it; another thread ends the process without them.
bool OnFirstThread() { return gettid() == getpid(); }

}  // namespace

void HostAddThreadStop(void (*stop)()) {
    std::lock_guard<std::mutex> guard(threadStops.lock);
    for (auto known : threadStops.stops) {
        if (known == stop) return;
    }
    threadStops.stops.push_back(stop);
    if (!threadStops.registered) {
        threadStops.registered = true;
        std::atexit(HostStopHostThreads);
    }
}

void HostStopHostThreads() {
    std::vector<void (*)()> stops;
    {
        std::lock_guard<std::mutex> guard(threadStops.lock);
        stops = threadStops.stops;
    }
    // Each stop does nothing for a thread that is not running, so a second round is harmless.
    for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) (*stop)();
}

void HostEndProgram(int code) {
    HostStopHostThreads();
    std::fflush(nullptr);
    if (OnFirstThread()) std::exit(code);
    std::quick_exit(code);
}

void HostDisplayWentAway() {
    // The first caller ends the program; another thread that finds the display gone meanwhile
    // waits for that end rather than ending it a second time.
    if (displayGone.exchange(true)) {
        for (;;) pause();
    }
    std::fprintf(stderr, "%s: the display went away\n", program_invocation_short_name);
    HostEndProgram(1);
}
