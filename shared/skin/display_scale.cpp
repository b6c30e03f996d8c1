#include "shared/skin/display_scale.h"

int displayScale = 1;

int ComputeDisplayScale(int horizontalResolution, int verticalResolution) {
    int shorter = horizontalResolution < verticalResolution ? horizontalResolution : verticalResolution;
    return MulDiv(1, shorter, 240);
}

int ScreenDisplayScale(HWND window) {
    HDC dc = GetDC(window);
    int scale = ComputeDisplayScale(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    ReleaseDC(window, dc);
    return scale;
}
