// The mouse wheel's hand-over to a device library: the library asks for the turns over one window
// and gets each in the platform's units (120 a notch, positive away from the user), on that
// window's thread. Exported by the programs to the libraries they load.
#pragma once

#include "platform/host/api/types.h"

#define HOST_WHEEL_NOTCH 120

typedef void (*HostWheelListener)(HWND window, int delta);

// One listener at a time; a null listener stops the hand-over.
void HostListenToWheel(HWND window, HostWheelListener listener);
