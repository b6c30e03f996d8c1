// The list band of a frame: run backgrounds, rows, and the credit line below the last row.
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/row_icons.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/navigation.h"
#include "shared/skin/skin.h"

#define ITEM_TEXT_CELL_UNITS 20
#define ITEM_TEXT_INSET_UNITS 5
// An icon's square is the row's height less this; the name keeps this far from the icon.
#define ITEM_ICON_MARGIN_UNITS 4
#define ITEM_ICON_GAP_UNITS 4

static bool CurrentPageHasTabBar() {
    LONG category = CurrentFrame()->category;
    return category < 0 || category >= CATEGORY_COUNT || (categoryTable[category].hasTabBar & 0xFF) != 0;
}

// Kinds other than 0 and 1 paint nothing, so whatever the target already holds stays visible
// behind such a run.
void DrawRunBackground(HDC target, LONG kind, const RECT& rect) {
    if (kind == 0) {
        TileBackground(target, rect.left, rect.top, rect.right, rect.bottom);
    } else if (kind == 1) {
        FillSolid(target, rect, SkinColor(SKIN_COLOR_ROW_BACKGROUND));
    }
}

// A row with an icon: the icon in a square of the row's height less 4 units at the lane's left,
// the name centred in what the lane has left beside it, cut at the lane's end.
static void DrawItemRowWithIcon(HDC target, const ShortcutItem& item, const RECT& rect, HBITMAP icon) {
    if (item.kind != 1) {
        return;
    }
    int s = displayScale;
    FillSolid(target, RECT{rect.left, rect.bottom - s, rect.right, rect.bottom}, SkinColor(SKIN_COLOR_SEPARATOR));
    SelectObject(target, listFont);
    SetTextColor(target, SkinColor(SKIN_COLOR_ITEM_TEXT));
    LONG a = rect.left + ITEM_TEXT_INSET_UNITS * s + 2;
    LONG b = rect.right - ITEM_TEXT_INSET_UNITS * s - 2;
    LONG y = rect.top + (rect.bottom - ITEM_TEXT_CELL_UNITS * s - rect.top) / 2;
    // A record from a cache file may fill its name field without a terminator.
    UINT length = static_cast<UINT>(TextLengthBounded(item.name, ITEM_NAME_CCH));
    if (icon == NULL) {
        SetTextAlign(target, TA_TOP | TA_CENTER);
        ExtTextOutW(target, a + (b - a) / 2, y, 0, NULL, item.name, length, NULL);
        return;
    }
    LONG side = rect.bottom - rect.top - ITEM_ICON_MARGIN_UNITS * s;
    DrawRowIcon(target, icon, a, rect.top + (rect.bottom - rect.top - side) / 2, side);
    LONG left = a + side + ITEM_ICON_GAP_UNITS * s;
    SIZE extent = {};
    GetTextExtentPoint32W(target, item.name, static_cast<int>(length), &extent);
    RECT lane = {left, rect.top, b, rect.bottom};
    // A name wider than the lane starts at its left, so that its beginning shows.
    if (extent.cx > b - left) {
        SetTextAlign(target, TA_TOP | TA_LEFT);
        ExtTextOutW(target, left, y, ETO_CLIPPED, &lane, item.name, length, NULL);
    } else {
        SetTextAlign(target, TA_TOP | TA_CENTER);
        ExtTextOutW(target, left + (b - left) / 2, y, ETO_CLIPPED, &lane, item.name, length, NULL);
    }
}

void DrawItemRow(HDC target, const ShortcutItem& item, const RECT& rect) {
    DrawItemRowWithIcon(target, item, rect, NULL);
}

// Steps 6 and 7 of a frame's list: the rows from first on, then the credit line when they end
// above the band's bottom.
static void DrawRowsAndCredit(HDC target, LONG bandBottom, LONG first, LONG y, LONG count) {
    const RECT& list = screenLayout.listRect;
    const LONG* offsets = listGeometry.rowOffsets;
    for (LONG i = first; i < count; i++) {
        if (y >= bandBottom) {
            return;
        }
        if (i == first || StartsKindRun(i)) {
            LONG n = KindRunLength(i);
            if (i + n > count) {
                n = count - i;
            }
            DrawRunBackground(target, itemStore.records[i].kind,
                              RECT{list.left, y, list.right, y + offsets[i + n] - offsets[i]});
        }
        LONG bottom = y + offsets[i + 1] - offsets[i];
        if (i == selectedIndex && !scrollState.buttonDown) {
            screenLayout.selectionRect = RECT{list.left, y, list.right, bottom};
        }
        HBITMAP icon = NULL;
        if (itemStore.records[i].kind == 1) {
            icon = RowIcon(target, i, bottom - y - ITEM_ICON_MARGIN_UNITS * displayScale);
        }
        DrawItemRowWithIcon(target, itemStore.records[i], RECT{list.left, y, list.right, bottom}, icon);
        y = bottom;
    }
    LONG e = y;
    if (e >= bandBottom) {
        return;
    }
    TileBackground(target, list.left, e, list.right, bandBottom);
    SelectObject(target, valueFont);
    SetTextAlign(target, TA_BOTTOM | TA_LEFT);
    SetTextColor(target, SkinColor(SKIN_COLOR_CREDIT_TEXT));
    LONG baseline = (CurrentPageHasTabBar() ? list.bottom : screenLayout.pageRect.bottom) - 2;
    RECT clip = {list.left, e, list.right, bandBottom};
    ExtTextOutW(target, screenLayout.pageRect.left + 2, baseline, ETO_CLIPPED, &clip, CREDIT_LINE, CREDIT_LINE_CCH,
                NULL);
}

void RenderPage(HDC target, LONG bandTop, LONG bandBottom, LONG scrollOffset) {
    const RECT& list = screenLayout.listRect;
    // The offsets describe the page last laid out; never index past either.
    LONG count = ItemCount();
    if (count > listGeometry.rowCount) {
        count = listGeometry.rowCount;
    }
    // Turns the band's top into an offset within the list. With list.top 48, bandTop 148 and
    // scroll 30, c is 130; if row 3 starts at offset 120, it is drawn from y 138, partly above the
    // band and clipped there.
    LONG c = (bandTop - list.top) + scrollOffset;
    IntersectClipRect(target, list.left, bandTop, list.right, bandBottom);
    // A negative scroll leaves a gap above row 0: at -100 the 100 pixels below list.top are tiled,
    // and row 0 begins right after them.
    if (c < 0) {
        TileBackground(target, list.left, list.top, list.right, list.top - scrollOffset);
    }
    SetBkMode(target, TRANSPARENT);
    if (count <= 0) {
        DrawRowsAndCredit(target, bandBottom, 0, list.top, 0);
    } else {
        LONG first = c <= 0 ? 0 : RowAtOffset(c);
        DrawRowsAndCredit(target, bandBottom, first, bandTop + listGeometry.rowOffsets[first] - c, count);
    }
    // Removes clipping altogether instead of restoring an earlier region, so a clip set by the
    // caller does not outlast this call.
    SelectClipRgn(target, NULL);
}
