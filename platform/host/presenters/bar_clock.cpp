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
