/*
 * Draws with the loaded skin and the prepared background strip, so both must exist before
 * SkinColor or TileBackground is called.
 */
#include "shared/skin/skin.h"

COLORREF SkinColor(int index) {
    // Index 5 at scale 2 reads column 10.
    return GetPixel(skinImage.skinDC, index * displayScale, SKIN_PALETTE_Y_UNITS * displayScale);
}

void TileBackground(HDC target, int left, int top, int right, int bottom) {
    const int step = SKIN_BAND_HEIGHT_UNITS * displayScale;
    for (int y = top; y < bottom; y += step) {
        // The last tile keeps its full height and can reach below bottom.
        BitBlt(target, left, y, right - left, step, backgroundStrip.dc, 0, 0, SRCCOPY);
    }
}

void FillSolid(HDC target, const RECT& rect, COLORREF colour) {
    COLORREF old = SetBkColor(target, colour);
    // With no characters to draw, ETO_OPAQUE just fills the rectangle with the background colour,
    // without a brush.
    ExtTextOutW(target, 0, 0, ETO_OPAQUE, &rect, TEXT(""), 0, NULL);
    SetBkColor(target, old);
}

void BlendImage(HDC target, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, BYTE alpha) {
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, 0};
    AlphaBlend(target, x, y, w, h, source, sx, sy, sw, sh, blend);
}
