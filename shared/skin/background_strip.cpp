#include "shared/skin/skin.h"

BackgroundStrip backgroundStrip;

namespace {

// Repeats columns [0, period) of the strip over [from, to). Each copy reads only columns that are
// already final, so a screen wider than twice the period is filled too.
void RepeatColumns(HDC dc, int period, int from, int to, int height) {
    int x = from;
    while (x < to) {
        int width = to - x;
        if (width > period) width = period;
        BitBlt(dc, x, 0, width, height, dc, 0, 0, SRCCOPY);
        x += width;
    }
}

}  // namespace

void BuildBackgroundStrip(StripRepeatRule rule) {
    HDC skinDC = skinImage.skinDC;
    if (backgroundStrip.dc != NULL) {
        if (backgroundStrip.originalBitmap != NULL) SelectObject(backgroundStrip.dc, backgroundStrip.originalBitmap);
        DeleteDC(backgroundStrip.dc);
        backgroundStrip.dc = NULL;
        backgroundStrip.originalBitmap = NULL;
    }
    if (backgroundStrip.bitmap != NULL) {
        DeleteObject(backgroundStrip.bitmap);
        backgroundStrip.bitmap = NULL;
    }
    const int bandWidth = SKIN_WIDTH_UNITS * displayScale;
    const int height = SKIN_BAND_HEIGHT_UNITS * displayScale;
    const int width = GetDeviceCaps(skinDC, HORZRES);
    backgroundStrip.width = width;
    backgroundStrip.dc = CreateCompatibleDC(skinDC);
    backgroundStrip.bitmap = CreateCompatibleBitmap(skinDC, width > 0 ? width : 1, height);
    if (backgroundStrip.dc == NULL || backgroundStrip.bitmap == NULL) return;
    backgroundStrip.originalBitmap = static_cast<HBITMAP>(SelectObject(backgroundStrip.dc, backgroundStrip.bitmap));
    BitBlt(backgroundStrip.dc, 0, 0, bandWidth, height, skinDC, 0, SKIN_BAND_Y_UNITS * displayScale, SRCCOPY);

    if (rule == STRIP_REPEAT_LAUNCHER) {
        RepeatColumns(backgroundStrip.dc, bandWidth, bandWidth, width, height);
        return;
    }
    int shortSide = GetDeviceCaps(skinDC, VERTRES);
    if (width < shortSide) shortSide = width;
    // Columns between the band's end and the short side would otherwise stay undefined.
    if (shortSide > bandWidth) RepeatColumns(backgroundStrip.dc, bandWidth, bandWidth, shortSide, height);
    if (shortSide > 0 && shortSide < width) RepeatColumns(backgroundStrip.dc, shortSide, shortSide, width, height);
}
