// Owner: input. The stylus and the keys, queued as input messages of the window they belong to:
// the stylus is one pressed point that does not hover (a tap on a window behind activates it
// first, the host bars take their own taps), keys and typed text go to the window with the focus.
//
// Keys and text are two streams, as the platform's keyboard gives them. A presenter hands every
// key press to HostInjectKey as its virtual key (VK_RETURN, VK_LEFT, 'A' for the A key whatever
// the layout, ...), and the characters the press types under the keyboard layout to
// HostInjectText, after the press, as UTF-8: SDL_TEXTINPUT's text, or XKB's UTF-8 of the pressed
// key in its state (xkb_state_key_get_utf8); a composed or input-method text whole when it is
// done. Control characters (Return, Backspace, Tab, Escape) are not text: TranslateMessage makes
// them from the keys. Each character reaches the focus window as one WM_CHAR per UTF-16 unit.
#pragma once

enum class HostStylusAction { Down, Move, Up };

// Positions are screen pixels; the window under the stylus gets its client coordinates.
void HostInjectStylus(HostStylusAction action, int x, int y);
void HostInjectKey(unsigned virtualKey, bool down, bool repeat);
// Typed characters (see above); control characters in the text are dropped.
void HostInjectText(const char* utf8);
// The mouse wheel over a point, in the platform's units (120 a notch, positive away from the
// user): handed to the device library that listens to the window there (input/wheel.h).
void HostInjectWheel(int x, int y, int delta);
// The wheel turned by notches (positive away from the user, fractions from a touchpad), as the
// presenters have it.
void HostInjectWheelNotches(int x, int y, float notches);
// Forgets a press in progress (tests).
void HostResetInput();
