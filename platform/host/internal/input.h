// Owner: input. The stylus and the keys, queued as input messages of the window they belong to:
// the stylus is one pressed point that does not hover (a tap on a window behind activates it
// first, the host bars take their own taps), keys go to the window with the focus.
#pragma once

enum class HostStylusAction { Down, Move, Up };

// Positions are screen pixels; the window under the stylus gets its client coordinates.
void HostInjectStylus(HostStylusAction action, int x, int y);
void HostInjectKey(unsigned virtualKey, bool down, bool repeat);
// The mouse wheel over a point, in the platform's units (120 a notch, positive away from the
// user): handed to the device library that listens to the window there (input/wheel.h).
void HostInjectWheel(int x, int y, int delta);
// The wheel turned by notches (positive away from the user, fractions from a touchpad), as the
// presenters have it.
void HostInjectWheelNotches(int x, int y, float notches);
// Forgets a press in progress (tests).
void HostResetInput();
