/*
 * Builds each paint in frameBuffer and copies only the finished rectangle to the screen, so
 * half-drawn layers never show. OnPaint sets the order: page or transition frame, then the tint,
 * then the held letter above both. Composing has to come before DrawHighlight, because drawing the
 * selected row with no button down is what updates the selectionRect it reads.
 */
#include "Tarvel/presentation/paint.h"

#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/launching.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/navigation.h"
#include "shared/skin/skin.h"

#define HIGHLIGHT_ALPHA 128

static bool PressIsHighlighted() {
    if (!scrollState.buttonDown || scrollState.dragging) {
        return false;
    }
    POINT p = scrollState.pressPoint;
    if (PtInRect(&screenLayout.listRect, p) || PtInRect(&screenLayout.titleRect, p)) {
        return true;
    }
    if (dialerPresent && PtInRect(&screenLayout.serviceRect, p)) {
        return true;
    }
    // A bar that is shown draws its own pressed tab instead.
    LONG category = CurrentFrame()->category;
    // Only the low byte of hasTabBar counts. A category outside the table is taken to have a bar,
    // so a press there gets no tint.
    bool hasTabBar = category < 0 || category >= CATEGORY_COUNT || (categoryTable[category].hasTabBar & 0xFF) != 0;
    return !hasTabBar && PtInRect(&screenLayout.categoryBarRect, p);
}

void DrawHighlight(const RECT& paintRect) {
    if (GetSelection() < 0 && !PressIsHighlighted()) {
        return;
    }
    // Only the part being painted: a tint laid again over an area that was not recomposed would
    // darken it with every paint.
    RECT r;
    if (!IntersectRect(&r, &screenLayout.selectionRect, &paintRect)) {
        return;
    }
    // The blend reads scratchBuffer at the frame's own coordinates, so the fill must use the same
    // rectangle. Alpha 128 of 255 mixes about half tint with half frame.
    FillSolid(scratchBuffer.dc, r, SkinColor(SKIN_COLOR_PRESS_TINT));
    BlendImage(frameBuffer.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, scratchBuffer.dc, r.left, r.top,
               r.right - r.left, r.bottom - r.top, HIGHLIGHT_ALPHA);
}

LRESULT CALLBACK OnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PAINTSTRUCT paint = {};
    HDC screen = BeginPaint(window, &paint);
    const RECT& p = paint.rcPaint;
    if (pageTransition.active) {
        DrawTransitionFrame(window);
    } else {
        ComposeFrame(frameBuffer.dc, p, CurrentFrame()->scroll);
    }
    DrawHighlight(p);
    DrawHeldLetter(p);
    BitBlt(screen, p.left, p.top, p.right - p.left, p.bottom - p.top, frameBuffer.dc, p.left, p.top, SRCCOPY);
    EndPaint(window, &paint);
    return 0;
}
