// What every presenter does for the bars' clock: a frame when the minute turns, and a wait that ends then.
#pragma once

// Marks the screen changed when the local minute is not *lastMinute, and keeps it there.
void HostFollowBarClock(int* lastMinute);
// A wait of timeoutMs (negative: none) cut to end just after the local minute turns over, so that the
// bars' clock turns over on time even when nothing else happens.
long HostUntilBarClockTurns(long timeoutMs);
