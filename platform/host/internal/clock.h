// Owner: time. GetTickCount is the host's monotonic clock, or a virtual clock that only
// HostAdvanceClock moves (scripted runs and tests). Wraps at 2^32 like the platform's.
#pragma once
#include <cstdint>

void HostUseVirtualClock(uint32_t startTick);
bool HostClockIsVirtual();
void HostAdvanceClock(uint32_t milliseconds);
