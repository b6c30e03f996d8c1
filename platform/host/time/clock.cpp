// GetTickCount and the virtual clock of scripted runs and tests.
#include <time.h>

#include <atomic>
#include <cerrno>

#include "platform/host/api/kernel.h"
#include "platform/host/internal/clock.h"

namespace {

// Supplies tick counts, sleeping and calendar time. Once the virtual clock is switched on, ticks
// come from a counter that moves only when Sleep or HostAdvanceClock adds to it, so elapsed time
// no longer depends on the machine. Calendar time is read from the real clock in either mode.
std::atomic<bool> virtualClock{false};
std::atomic<uint32_t> virtualTick{0};

uint32_t HostMonotonicTick() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Keeping the low 32 bits makes the count wrap after about 49.7 days.
    return static_cast<uint32_t>(ms);
}

void ToSystemTime(const struct tm& parts, long nanoseconds, LPSYSTEMTIME time) {
    time->wYear = static_cast<WORD>(parts.tm_year + 1900);
    time->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    time->wDay = static_cast<WORD>(parts.tm_mday);
    time->wHour = static_cast<WORD>(parts.tm_hour);
    time->wMinute = static_cast<WORD>(parts.tm_min);
    // A leap second arrives as 60, which GetTimeFormatW would refuse.
    time->wSecond = static_cast<WORD>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    time->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

}  // namespace

void HostUseVirtualClock(uint32_t startTick) {
    // Stored before the flag, so a thread that sees the virtual clock on also sees its starting
    // tick.
    virtualTick.store(startTick);
    virtualClock.store(true);
}

bool HostClockIsVirtual() { return virtualClock.load(); }

// Unsigned addition: the count wraps at 2^32 as the platform's does.
void HostAdvanceClock(uint32_t milliseconds) { virtualTick.fetch_add(milliseconds); }

DWORD GetTickCount() { return virtualClock.load() ? virtualTick.load() : HostMonotonicTick(); }

void Sleep(DWORD milliseconds) {
    if (virtualClock.load()) {
        HostAdvanceClock(milliseconds);
        // Returns without waiting, but lets other threads run so that a polling loop does not
        // starve them.
        sched_yield();
        return;
    }
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    struct timespec wait = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // After a signal nanosleep leaves the remaining time in wait, and the loop sleeps just that
    // rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void GetLocalTime(LPSYSTEMTIME time) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts;
    localtime_r(&now.tv_sec, &parts);
    ToSystemTime(parts, now.tv_nsec, time);
}

void GetSystemTime(LPSYSTEMTIME time) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts;
    gmtime_r(&now.tv_sec, &parts);
    ToSystemTime(parts, now.tv_nsec, time);
}
