// What every presenter does before a frame: the bars show the time to the minute.
#pragma once

// Marks the screen changed when the local minute is not *lastMinute, and keeps it there.
void HostFollowBarClock(int* lastMinute);
