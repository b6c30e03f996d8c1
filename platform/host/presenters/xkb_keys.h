// What the presenters that read keys through xkbcommon (X11 and Wayland) do alike.
#pragma once

#include <xkbcommon/xkbcommon.h>

// The device's key for a symbol; 0 for one it has none for.
unsigned HostVirtualKeyOfSymbol(xkb_keysym_t symbol);
