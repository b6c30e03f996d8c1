// The letter the finger holds on the index strip, shown large to the strip's left so that the
// finger does not cover it: a square of the row colours with the item text's colour.
#include "Tarvel/interaction/touch.h"
#include "Tarvel/presentation/paint.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/launcher_app.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"

#define HELD_LETTER_SIDE_UNITS 48
#define HELD_LETTER_GAP_UNITS 8
#define HELD_LETTER_FONT_UNITS 28
#define HELD_LETTER_BORDER_UNITS 1

void DrawHeldLetter(const RECT& paintRect) {
    LONG index = ShownHeldLetter();
    if (index < 0 || appSettings == nullptr || appSettings->alphabet == nullptr) return;
    const RECT& list = screenLayout.listRect;
    int s = displayScale;
    LONG side = HELD_LETTER_SIDE_UNITS * s;
    LONG right = (list.right * 8) / 10 - HELD_LETTER_GAP_UNITS * s;
    LONG top = heldLetter.y - side / 2;
    if (top + side > list.bottom) top = list.bottom - side;
    if (top < list.top) top = list.top;
    RECT box = {right - side, top, right, top + side};
    RECT shown;
    if (!IntersectRect(&shown, &box, &paintRect)) return;

    HDC target = frameBuffer.dc;
    IntersectClipRect(target, shown.left, shown.top, shown.right, shown.bottom);
    FillSolid(target, box, SkinColor(SKIN_COLOR_SEPARATOR));
    LONG border = HELD_LETTER_BORDER_UNITS * s;
    FillSolid(target, RECT{box.left + border, box.top + border, box.right - border, box.bottom - border},
              SkinColor(SKIN_COLOR_ROW_BACKGROUND));
    // Made for the moment the letter shows: a hold is short, and the font table stays as it is.
    HFONT font = CreateUiFont(HELD_LETTER_FONT_UNITS * s, false);
    HGDIOBJ previous = SelectObject(target, font);
    SetBkMode(target, TRANSPARENT);
    // The rows leave the alignment centred; the box places the letter itself.
    SetTextAlign(target, TA_TOP | TA_LEFT);
    SetTextColor(target, SkinColor(SKIN_COLOR_ITEM_TEXT));
    WCHAR letter[2] = {appSettings->alphabet[index], 0};
    DrawTextW(target, letter, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(target, previous);
    DeleteObject(font);
    SelectClipRgn(target, NULL);
}
