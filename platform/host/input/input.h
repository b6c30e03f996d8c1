// Input as the device delivers it: a stylus (one pressed point, no hovering) and hardware keys.
// Positions are screen coordinates; the window under the stylus gets its client coordinates.
#pragma once

#include "platform/host/api/types.h"

enum class HostStylusAction { Down, Move, Up };

void HostInjectStylus(HostStylusAction action, int x, int y);
void HostInjectKey(unsigned virtualKey, bool down, bool repeat);
// The mouse wheel over a point, in the platform's units (120 a notch, positive away from the user):
// handed to the device library that listens to the window there.
void HostInjectWheel(int x, int y, int delta);
