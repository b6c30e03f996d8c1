#include "win32.h"

// Desktop Windows has no shell bars of the phone kind to hide: the programs still size themselves
// to the screen or the work area, which is all the call means there.
BOOL SHFullScreen(HWND window, DWORD state) { return IsWindow(window) ? TRUE : FALSE; }
