// The skin: one picture stretched to 240 x 125 units that every picture and colour is drawn
// from, the background band pre-repeated to the screen width, the three fonts, and the small
// drawing operations of both programs. Sizes are in units of displayScale pixels.
#pragma once

#include "win32.h"
#include "shared/skin/display_scale.h"

#define SKIN_WIDTH_UNITS 240
#define SKIN_HEIGHT_UNITS 125
#define SKIN_BAND_Y_UNITS 120
#define SKIN_BAND_HEIGHT_UNITS 4
#define SKIN_PALETTE_Y_UNITS 124

// Palette entries in use (SkinColor).
#define SKIN_COLOR_PRESS_TINT 0
#define SKIN_COLOR_TITLE_TEXT 1
#define SKIN_COLOR_CREDIT_TEXT 2
#define SKIN_COLOR_ROW_BACKGROUND 5
#define SKIN_COLOR_ITEM_TEXT 6
#define SKIN_COLOR_SEPARATOR 9

// One per program, created by LoadSkin and kept until the display scale changes.
struct SkinImage {
    HDC skinDC;
    HBITMAP bitmap;
};
extern SkinImage skinImage;

// The background band repeated to the screen's width, 4 units high.
struct BackgroundStrip {
    HDC dc;
    HBITMAP bitmap;
    HBITMAP originalBitmap;  // the one the new context came with, put back before deleting it
    int width;
};
extern BackgroundStrip backgroundStrip;

// The one difference between the two programs: where the band starts repeating when the screen
// is wider than the skin. The launcher repeats from 240 units, the settings program from the
// screen's shorter side; both give the same strip when that side is a multiple of 240 pixels.
enum StripRepeatRule {
    STRIP_REPEAT_LAUNCHER,
    STRIP_REPEAT_SETTINGS,
};

extern HFONT statusFont;  // 13 units, medium: status strip
extern HFONT listFont;    // 20 units, medium: titles, item names, settings rows
extern HFONT valueFont;   // 12 units, semibold: credit line, settings values

// Decodes skinPath and stretches it to 240 x 125 units in skinImage. screenDC is the window's
// context; holderDC, a memory context of the caller's, holds the decoded picture during the copy
// and gets its own bitmap back. Does nothing once skinImage exists. A picture that cannot be read
// leaves a dark neutral surface whose palette still gives readable text.
void LoadSkin(HDC screenDC, HDC holderDC, LPCWSTR skinPath);
// Lets skinImage go, so that the next LoadSkin stretches the picture again at the current scale.
void ReleaseSkin();
// (Re)builds backgroundStrip from skinImage, as wide as the screen.
void BuildBackgroundStrip(StripRepeatRule rule);
// Palette entry index: the skin pixel at (index, 124) units, read on every call.
COLORREF SkinColor(int index);
// Covers the rectangle with the background band, 4 units per copy; the last copy may reach up to
// 4 units - 1 pixel below bottom.
void TileBackground(HDC target, int left, int top, int right, int bottom);
// Fills rect with colour; the target's background colour is left as it was.
void FillSolid(HDC target, const RECT& rect, COLORREF colour);
// Copies (sx, sy, sw, sh) of source into (x, y, w, h) of target, stretched, at constant opacity.
void BlendImage(HDC target, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, BYTE alpha);
// A Tahoma font whose cell is height pixels, medium or semibold, ClearType.
HFONT CreateUiFont(int height, bool semibold);
// Creates statusFont, listFont and valueFont in that order at the current displayScale.
void CreateFontTable();

// Pixel positions of the program's own state moved from one display scale to another.
typedef void (*RescaleState)(int from, int to);
// Builds the program's buffers and layout for the window as it is now (loading the skin when it
// is released).
typedef void (*RelayoutWindow)(HWND window);
// Takes the display scale the window's screen gives now. When it is another one, the fonts are
// made anew at it, the skin is released to be stretched again by the next LoadSkin, and rescale
// moves the program's state; relayout runs in either case, and the old fonts are deleted after
// it, once the new buffers have replaced the contexts that still held them.
void FollowDisplayScale(HWND window, RescaleState rescale, RelayoutWindow relayout);
