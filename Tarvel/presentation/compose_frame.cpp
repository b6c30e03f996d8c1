/*
 * Redraws the bands of a frame that meet the update rectangle, testing each one separately. With a
 * tab bar the list stops above it and both may be drawn; without one the list takes the whole page
 * area. The status strip and title bar are tested the same way on either kind of page.
 */
#include "Tarvel/presentation/compose_frame.h"

#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/launching.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/navigation.h"
#include "shared/skin/skin.h"
#include "shared/status/status_bar.h"

void ComposeFrame(HDC target, const RECT& updateRect, LONG scrollOffset) {
    LONG category = CurrentFrame()->category;
    // A category outside the table counts as having a tab bar. The range test comes first because
    // it guards the table index.
    bool hasTabBar = category < 0 || category >= CATEGORY_COUNT || (categoryTable[category].hasTabBar & 0xFF) != 0;
    RECT band;
    if (hasTabBar) {
        if (IntersectRect(&band, &screenLayout.listRect, &updateRect)) {
            RenderPage(target, band.top, band.bottom, scrollOffset);
        }
        if (IntersectRect(&band, &screenLayout.categoryBarRect, &updateRect)) {
            DrawCategoryBar(target);
        }
    } else if (IntersectRect(&band, &screenLayout.pageRect, &updateRect)) {
        RenderPage(target, band.top, band.bottom, scrollOffset);
    }
    const RECT& strip = screenLayout.statusRect;
    if (IntersectRect(&band, &strip, &updateRect)) {
        DrawStatusBar(target, strip.left, strip.top, strip.right, strip.bottom, skinImage.skinDC, statusFont,
                      dialerServiceTitle);
    }
    if (IntersectRect(&band, &screenLayout.titleRect, &updateRect)) {
        DrawTitleBar(target, screenLayout.titleRect);
    }
}
