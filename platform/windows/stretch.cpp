#define TARVEL_PLATFORM_CALLS
#include "win32.h"

BOOL TarvelStretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                      int sourceWidth, int sourceHeight, DWORD rop) {
    // A mode the program chose itself is kept; only the desktop's default is the device's instead.
    if (GetStretchBltMode(target) == BLACKONWHITE) SetStretchBltMode(target, COLORONCOLOR);
    return StretchBlt(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop);
}
