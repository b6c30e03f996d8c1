// The title bar and the five-tab category bar, drawn whole from the skin.
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/interaction/type_find.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/navigation.h"
#include "shared/skin/skin.h"

#define TITLE_COLUMN_Y_UNITS 16
#define ADD_BUTTON_X_UNITS 192
#define ADD_BUTTON_WIDTH_UNITS 48
#define TAB_WIDTH_UNITS 48
#define TAB_NORMAL_Y_UNITS 40
#define TAB_HIGHLIGHT_Y_UNITS 80
#define TAB_COUNT 5
#define TITLE_CCH 64

// Null for a category outside the table, so callers test the result before they read add or
// getTitle.
static const CategoryDescriptor* CurrentCategory() {
    LONG category = CurrentFrame()->category;
    return category >= 0 && category < CATEGORY_COUNT ? &categoryTable[category] : nullptr;
}

void DrawTitleBar(HDC target, const RECT& rect) {
    int s = displayScale;
    HDC skin = skinImage.skinDC;
    // A skin column one pixel wide is stretched over the whole bar, so the bar may be wider than
    // the skin.
    StretchBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, skin, 0,
               TITLE_COLUMN_Y_UNITS * s, 1, TITLE_BAR_UNITS * s, SRCCOPY);
    const CategoryDescriptor* category = CurrentCategory();
    if (!pageTransition.active && category && category->add) {
        BitBlt(target, rect.right - ADD_BUTTON_WIDTH_UNITS * s, rect.top, ADD_BUTTON_WIDTH_UNITS * s,
               TITLE_BAR_UNITS * s, skin, ADD_BUTTON_X_UNITS * s, TITLE_COLUMN_Y_UNITS * s, SRCCOPY);
    }
    SelectObject(target, listFont);
    SetBkMode(target, TRANSPARENT);
    SetTextAlign(target, TA_TOP | TA_LEFT);
    SetTextColor(target, SkinColor(SKIN_COLOR_TITLE_TEXT));
    WCHAR title[TITLE_CCH] = {};
    // Typed text goes before the page's title, and its 32 characters fit the 64 of title. With
    // nothing typed at depth 0, title stays empty.
    if (typedText.length > 0) {
        // While typing lasts the bar shows what was typed.
        CopyText(title, typedText.text);
    } else if (navDepth >= 1 && category && category->getTitle) {
        category->getTitle(&navStack[navDepth - 1].item, title, TITLE_CCH, appSettings);
        // DrawTextW below gets -1 as length and reads up to the terminator, so one is forced here.
        title[TITLE_CCH - 1] = 0;
    }
    RECT box = rect;
    DrawTextW(target, title, -1, &box, DT_CENTER | DT_VCENTER);
}

void DrawCategoryBar(HDC target) {
    const RECT& bar = screenLayout.categoryBarRect;
    int s = displayScale;
    LONG w = bar.right - bar.left;
    LONG height = CATEGORY_BAR_UNITS * s;
    HDC skin = skinImage.skinDC;
    // Wider than the skin: one filler column, then copies of the columns already filled, each
    // doubling the filled width.
    if (w > SKIN_WIDTH_UNITS * s) {
        BitBlt(target, 0, bar.top, s, height, skin, 0, TAB_NORMAL_Y_UNITS * s, SRCCOPY);
        // With s = 2 and w = 800, x runs 2, 4, 8 up to 512, and the last copy is cut to 800 - 512
        // = 288 pixels.
        for (LONG x = s; x < w; x *= 2) {
            LONG width = x < w - x ? x : w - x;
            BitBlt(target, x, bar.top, width, height, target, 0, bar.top, SRCCOPY);
        }
    }
    LONG highlighted = highlightedTab;
    // A press inside the bar overrides highlightedTab. At w = 480, x = 200 gives 1000 / 480 = 2,
    // the middle tab; an x of w or more gives at least 5 and lights none. Testing w first keeps
    // the division from zero.
    if (scrollState.buttonDown && scrollState.pressPoint.y > bar.top && w > 0) {
        highlighted = (TAB_COUNT * scrollState.pressPoint.x) / w;
    }
    for (LONG i = 0; i < TAB_COUNT; i++) {
        // Odd tenths of the width: w = 480 gives centres 48, 144, 240, 336 and 432.
        LONG centre = (2 * i + 1) * (w / 10);
        LONG skinY = (i == highlighted ? TAB_HIGHLIGHT_Y_UNITS : TAB_NORMAL_Y_UNITS) * s;
        BitBlt(target, bar.left + centre - (TAB_WIDTH_UNITS / 2) * s, bar.top, TAB_WIDTH_UNITS * s, height, skin,
               TAB_WIDTH_UNITS * i * s, skinY, SRCCOPY);
    }
}
