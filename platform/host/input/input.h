// Input as the device delivers it: a stylus (one pressed point, no hovering) and hardware keys.
// Positions are screen coordinates; the window under the stylus gets its client coordinates.
#pragma once

#include "platform/host/api/types.h"

enum class HostStylusAction { Down, Move, Up };

void HostInjectStylus(HostStylusAction action, int x, int y);
void HostInjectKey(unsigned virtualKey, bool down, bool repeat);
