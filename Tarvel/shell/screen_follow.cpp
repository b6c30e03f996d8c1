// A screen of another size (a resized or rotated window, a tile, an output scale change) lays the
// launcher out as a start on that screen would, keeping the page, its selection and as much of its
// scroll position as the new range allows.
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/navigation.h"
#include "shared/skin/skin.h"

namespace {

LONG Rescaled(LONG pixels, int from, int to) { return MulDiv(pixels, to, from); }

// Pixel positions of one scale in the other, so that the same rows stay in view.
void RescaleMotion(int from, int to) {
    for (LONG depth = 0; depth <= navDepth && depth < NAV_STACK_DEPTH; ++depth) {
        navStack[depth].scroll = Rescaled(navStack[depth].scroll, from, to);
    }
    scrollState.scrollFrom = Rescaled(scrollState.scrollFrom, from, to);
    scrollState.scrollDistance = Rescaled(scrollState.scrollDistance, from, to);
    scrollState.velocity = scrollState.velocity * to / from;
}

// The current page within its new range. A motion still running keeps its own way back (a fling
// past an end springs back, a held list is pulled back when released); a scroll-to ends inside.
void KeepScrollInRange() {
    LONG end = scrollState.scrollFrom + scrollState.scrollDistance;
    if (end > listGeometry.maxScroll) scrollState.scrollDistance = listGeometry.maxScroll - scrollState.scrollFrom;
    if (scrollState.buttonDown || scrollState.scrollActive) return;
    LONG& scroll = CurrentFrame()->scroll;
    if (scroll > listGeometry.maxScroll) scroll = listGeometry.maxScroll;
    if (scroll < 0) scroll = 0;
}

}  // namespace

void FollowScreen(HWND window) {
    FollowDisplayScale(window, RescaleMotion, BuildScreen);
    // The frozen pages of a slide were of the old buffers.
    if (pageTransition.active) EndTransition(window);
    LayoutPage();
    KeepScrollInRange();
    InvalidateRect(window, &screenLayout.clientRect, FALSE);
}
