/*
 * Records where a scroll animation starts, how far it goes and for how long, then starts the timer
 * whose steps move the page.
 */
#include "Tarvel/interaction/scroll_state.h"

#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/shell/navigation.h"

ScrollState scrollState = {};

void ScrollTo(HWND window, LONG target, LONG durationMs) {
    if (target < 0) {
        target = 0;
    }
    if (target > listGeometry.maxScroll) {
        target = listGeometry.maxScroll;
    }
    scrollState.scrollFrom = CurrentFrame()->scroll;
    // Signed: from -50 to target 0 the distance is 50.
    scrollState.scrollDistance = target - scrollState.scrollFrom;
    scrollState.scrollDuration = static_cast<double>(durationMs);
    scrollState.scrollStartTick = GetTickCount();
    scrollState.scrollElapsed = 0.0;
    // A running fling is left to the first scroll-to step, which kills it.
    SetTimer(window, TIMER_SCROLL_TO, TIMER_PERIOD_MS, NULL);
}
