#include "shared/skin/skin.h"

SkinImage skinImage;

namespace {

struct FallbackRegion {
    int x, y, w, h;  // units
    COLORREF colour;
};

// Shown when the skin picture cannot be read: a dark neutral face on which every text the two
// programs draw still reads. The strip's pictures are all its background, so no icon shows,
// but the battery still fills as a plain bar.
const FallbackRegion FALLBACK_REGIONS[] = {
    {0, 0, 240, 125, RGB(30, 32, 36)},
    {0, 0, 240, 16, RGB(18, 19, 22)},     // strip background behind every picture
    {212, 0, 1, 1, RGB(230, 230, 230)},   // strip text colour
    {220, 4, 1, 8, RGB(200, 200, 200)},   // battery fill
    {236, 4, 1, 8, RGB(52, 55, 62)},      // battery empty
    {0, 16, 240, 24, RGB(56, 60, 68)},    // title bar
    {0, 40, 240, 40, RGB(40, 42, 48)},    // tabs
    {0, 80, 240, 40, RGB(64, 68, 78)},    // highlighted tabs
    {0, 120, 240, 4, RGB(24, 26, 30)},    // background band
    {0, 124, 1, 1, RGB(120, 130, 150)},   // press tint
    {1, 124, 1, 1, RGB(245, 245, 245)},   // title text
    {2, 124, 1, 1, RGB(170, 170, 170)},   // credit text
    {5, 124, 1, 1, RGB(36, 38, 44)},      // row background
    {6, 124, 1, 1, RGB(235, 235, 235)},   // item text
    {9, 124, 1, 1, RGB(78, 82, 92)},      // separators
};

void PaintFallbackSkin(HDC dc) {
    const int s = displayScale;
    for (const FallbackRegion& r : FALLBACK_REGIONS) {
        RECT rect = {r.x * s, r.y * s, (r.x + r.w) * s, (r.y + r.h) * s};
        FillSolid(dc, rect, r.colour);
    }
}

// Copies the picture in the file over the whole surface; false when there is none to copy.
bool StretchPictureFile(HDC skinDC, HDC screenDC, HDC holderDC, LPCWSTR skinPath) {
    if (skinPath == NULL || skinPath[0] == 0) return false;
    HBITMAP picture = SHLoadImageFile(skinPath);
    if (picture == NULL) return false;
    BITMAP info = {};
    bool copied = false;
    if (GetObjectW(picture, sizeof info, &info) != 0 && info.bmWidth > 0 && info.bmHeight != 0) {
        int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        HDC holder = holderDC;
        if (holder == NULL) holder = CreateCompatibleDC(screenDC);
        HGDIOBJ remembered = SelectObject(holder, picture);
        if (remembered != NULL) {
            copied = StretchBlt(skinDC, 0, 0, SKIN_WIDTH_UNITS * displayScale, SKIN_HEIGHT_UNITS * displayScale,
                                holder, 0, 0, info.bmWidth, height, SRCCOPY) != FALSE;
            SelectObject(holder, remembered);
        }
        if (holder != holderDC) DeleteDC(holder);
    }
    DeleteObject(picture);
    return copied;
}

}  // namespace

void LoadSkin(HDC screenDC, HDC holderDC, LPCWSTR skinPath) {
    if (skinImage.bitmap != NULL) return;
    skinImage.bitmap =
        CreateCompatibleBitmap(screenDC, SKIN_WIDTH_UNITS * displayScale, SKIN_HEIGHT_UNITS * displayScale);
    skinImage.skinDC = CreateCompatibleDC(screenDC);
    if (skinImage.bitmap == NULL || skinImage.skinDC == NULL) return;
    SelectObject(skinImage.skinDC, skinImage.bitmap);
    if (!StretchPictureFile(skinImage.skinDC, screenDC, holderDC, skinPath)) PaintFallbackSkin(skinImage.skinDC);
}

void ReleaseSkin() {
    // The context first: a bitmap selected into one cannot be deleted.
    if (skinImage.skinDC != NULL) DeleteDC(skinImage.skinDC);
    if (skinImage.bitmap != NULL) DeleteObject(skinImage.bitmap);
    skinImage = SkinImage{};
}
