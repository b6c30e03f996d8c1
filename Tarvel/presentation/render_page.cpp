// The list band of a frame: run backgrounds, rows, and the credit line below the last row.
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/navigation.h"
#include "shared/skin/skin.h"

#define ITEM_TEXT_CELL_UNITS 20
#define ITEM_TEXT_INSET_UNITS 5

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

void DrawItemRow(HDC target, const ShortcutItem& item, const RECT& rect) {
    // A row of another kind gets its run background but no separator and no text.
    if (item.kind != 1) {
        return;
    }
    int s = displayScale;
    FillSolid(target, RECT{rect.left, rect.bottom - s, rect.right, rect.bottom}, SkinColor(SKIN_COLOR_SEPARATOR));
    SetTextAlign(target, TA_TOP | TA_CENTER);
    SelectObject(target, listFont);
    SetTextColor(target, SkinColor(SKIN_COLOR_ITEM_TEXT));
    // Both sides are inset equally, so x is the row's centre, as TA_CENTER needs: for a row from 0
    // to 480 at scale 2, a is 12, b is 468 and x is 240.
    LONG a = rect.left + ITEM_TEXT_INSET_UNITS * s + 2;
    LONG b = rect.right - ITEM_TEXT_INSET_UNITS * s - 2;
    LONG x = a + (b - a) / 2;
    // Centres a text cell of 20 units in the row: from 100 to 180 at scale 2 the cell is 40 high
    // and y is 120.
    LONG y = rect.top + (rect.bottom - ITEM_TEXT_CELL_UNITS * s - rect.top) / 2;
    // A record from a cache file may fill its name field without a terminator.
    UINT length = static_cast<UINT>(TextLengthBounded(item.name, ITEM_NAME_CCH));
    ExtTextOutW(target, x, y, 0, NULL, item.name, length, NULL);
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
        // A band may begin inside a run, so the first row drawn lays a background even if it
        // starts no run.
        if (i == first || StartsKindRun(i)) {
            LONG n = KindRunLength(i);
            // Keeps the run inside the rows that were laid out. The highest offset read is
            // offsets[count], so the table needs one entry more than there are rows.
            if (i + n > count) {
                n = count - i;
            }
            DrawRunBackground(target, itemStore.records[i].kind,
                              RECT{list.left, y, list.right, y + offsets[i + n] - offsets[i]});
        }
        LONG bottom = y + offsets[i + 1] - offsets[i];
        // Drawing the selected row moves selectionRect to its present place, which lets the
        // highlight follow a scroll. During a press the rectangle is left as it is.
        if (i == selectedIndex && !scrollState.buttonDown) {
            screenLayout.selectionRect = RECT{list.left, y, list.right, bottom};
        }
        DrawItemRow(target, itemStore.records[i], RECT{list.left, y, list.right, bottom});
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
    // With TA_BOTTOM this is the lower edge of the text, 2 pixels above the end of the visible
    // list.
    LONG baseline = (CurrentPageHasTabBar() ? list.bottom : screenLayout.pageRect.bottom) - 2;
    // Starts below the last row, so a long list covers the credit line instead of being
    // overprinted.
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
