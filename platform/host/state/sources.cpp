// Runs the host's status sources on the window thread: a poll timer and a timer at each change
// of the wall-clock minute, both timerfds watched by the message loop.
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host/api/kernel.h"
#include "platform/host/api/registry.h"
#include "platform/host/internal/clock.h"
#include "platform/host/internal/loop.h"
#include "platform/host/internal/state.h"
#include "platform/host/internal/utf.h"

namespace {

const long POLL_MS = 5000;

// TARVEL_STATE_POLL_MS shortens the poll for tests that wait for it.
long PollMilliseconds() {
    const char* set = std::getenv("TARVEL_STATE_POLL_MS");
    char* end = nullptr;
    long ms = set != nullptr ? std::strtol(set, &end, 10) : 0;
    return set != nullptr && *set != 0 && *end == 0 && ms >= 10 && ms <= POLL_MS ? ms : POLL_MS;
}

struct Sources {
    bool started;
    int pollFd;
    int minuteFd;
};
Sources sources = {false, -1, -1};

bool SourcesWanted() {
    const char* mode = std::getenv("TARVEL_STATE");
    if (mode != nullptr && std::strcmp(mode, "registry") == 0) return false;
    if (mode != nullptr && std::strcmp(mode, "host") == 0) return true;
    return !HostClockIsVirtual();
}

std::u16string MinuteText() {
    time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return HostFromUtf8(text);
}

// The modem as last asked. The bus is asked only at the poll's ticks, never at start-up, so a
// slow bus cannot delay a program's first window.
HostStatusValues modem = {};

// The modem is asked on a thread of its own, since each bus call may take its whole timeout; the
// answer comes back to the window thread through an eventfd its loop watches.
struct ModemQuery {
    std::mutex lock;
    std::thread thread;
    bool running = false;
    HostStatusValues answer = {};
    int doneFd = -1;
};
ModemQuery modemQuery;

void Poll(bool askModem);

void JoinModemQuery() {
    if (modemQuery.thread.joinable()) modemQuery.thread.join();
}

void OnModemAnswer(int fd, void*) {
    uint64_t count = 0;
    while (read(fd, &count, sizeof count) > 0) {
    }
    JoinModemQuery();
    {
        std::lock_guard<std::mutex> guard(modemQuery.lock);
        modem = modemQuery.answer;
    }
    modemQuery.running = false;
    Poll(false);
}

void AskModem() {
    if (modemQuery.running) return;  // the last question is still out
    if (modemQuery.doneFd < 0) {
        modemQuery.doneFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (modemQuery.doneFd < 0) return;
        // A program that ends while the bus is asked waits for the answer (a fraction of a second).
        std::atexit(JoinModemQuery);
    }
    HostWatchFd(modemQuery.doneFd, OnModemAnswer, nullptr);
    JoinModemQuery();
    modemQuery.running = true;
    modemQuery.thread = std::thread([] {
        HostStatusValues values = {};
        HostReadModemValues(&values);
        {
            std::lock_guard<std::mutex> guard(modemQuery.lock);
            modemQuery.answer = values;
        }
        uint64_t one = 1;
        if (write(modemQuery.doneFd, &one, sizeof one) < 0) {
        }
    });
}

void Poll(bool askModem) {
    HostStatusValues values;
    HostReadStatusValues("/sys", &values);
    if (askModem) AskModem();
    values.signalRaw = modem.signalRaw;
    values.operatorName = modem.operatorName;
    HostWriteStatusValues(values, MinuteText());
}

void ArmMinuteTimer() {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    itimerspec at = {};
    at.it_value.tv_sec = (now.tv_sec / 60 + 1) * 60;
    // Absolute on the wall clock, and cancelled when the clock is set, so a changed time shows at once.
    timerfd_settime(sources.minuteFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr);
}

void OnTimerFd(int fd, void*) {
    uint64_t expirations = 0;
    while (read(fd, &expirations, sizeof expirations) > 0) {
    }
    if (fd == sources.minuteFd) ArmMinuteTimer();
    Poll(fd == sources.pollFd);
}

}  // namespace

void HostStartStateSources() {
    if (sources.started) return;
    sources.started = true;
    if (!SourcesWanted()) return;
    sources.pollFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    sources.minuteFd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (sources.pollFd < 0 || sources.minuteFd < 0) return;
    long poll = PollMilliseconds();
    itimerspec every = {};
    every.it_value = timespec{poll / 1000, poll % 1000 * 1000000};
    every.it_interval = every.it_value;
    timerfd_settime(sources.pollFd, 0, &every, nullptr);
    ArmMinuteTimer();
    HostWatchFd(sources.pollFd, OnTimerFd, nullptr);
    HostWatchFd(sources.minuteFd, OnTimerFd, nullptr);
    // The values are in the hive before the caller's first read.
    Poll(false);
}

void HostPollStateSourcesNow() { Poll(true); }
