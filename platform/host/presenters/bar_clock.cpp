/*
 * Works from the local time on each call and holds no state: the last minute seen lives with the
 * caller.
 */
#include "platform/host/presenters/bar_clock.h"

#include "platform/host/api/kernel.h"
#include "platform/host/internal/windowing.h"

void HostFollowBarClock(int* lastMinute) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (now.wMinute == *lastMinute) return;
    *lastMinute = now.wMinute;
    HostMarkScreenDirty();
}

long HostUntilBarClockTurns(long timeoutMs) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // At second 59 and 990 ms this gives 1000 - 990 + 5 = 15 ms, just past the turn.
    long toNextMinute = (60 - now.wSecond) * 1000L - now.wMilliseconds + 5;
    return timeoutMs < 0 || timeoutMs > toNextMinute ? toNextMinute : timeoutMs;
}
