// The stylus: taps, drags that hand over to a fling, the index strip and the pressed highlight.
// The order of the steps in each handler matters: the paint reads the flags between messages.
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/launching.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/interaction/touch.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"
#include "shared/skin/display_scale.h"

// A fling at or below this speed (px/ms) is stopped by a press that then acts as a normal press.
#define SLOW_MOTION_LIMIT 0.1
// A list released past an end comes back over this time.
#define PULL_BACK_MS 300

namespace {

POINT StylusPoint(LPARAM lParam) {
    POINT p = {static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
    return p;
}

bool HasAddRoutine() {
    LONG category = CurrentFrame()->category;
    return category >= 0 && category < CATEGORY_COUNT && categoryTable[category].add != nullptr;
}

bool OnAddButton(POINT p) {
    const RECT& title = screenLayout.titleRect;
    return p.y >= title.top && p.y < title.top + ADD_BUTTON_SIZE && p.x >= screenLayout.listRect.right - ADD_BUTTON_SIZE;
}

void NoHighlight() {
    screenLayout.selectionRect.top = -1;
    screenLayout.selectionRect.bottom = -1;
}

void Invalidate(HWND window, const RECT& rect) { InvalidateRect(window, &rect, FALSE); }

void Post(HWND window, WPARAM command, LPARAM argument) { PostMessageW(window, WM_COMMAND, command, argument); }

}  // namespace

HeldLetter heldLetter = {-1, 0};

LONG ShownHeldLetter() {
    bool held = scrollState.buttonDown && scrollState.scrollActive && scrollState.velocity == INDEX_DRAG_VELOCITY;
    return held && heldLetter.index >= 0 && heldLetter.index < listGeometry.letterCount ? heldLetter.index : -1;
}

void HitTest(LONG x, LONG y) {
    const ScreenLayout& layout = screenLayout;
    RECT& selection = screenLayout.selectionRect;
    POINT p = {x, y};
    if (PtInRect(&layout.categoryBarRect, p)) {
        selection = layout.categoryBarRect;
    } else if (HasAddRoutine() && OnAddButton(p)) {
        SetRect(&selection, layout.listRect.right - ADD_BUTTON_SIZE, layout.titleRect.top, layout.listRect.right,
                layout.titleRect.top + ADD_BUTTON_SIZE);
    } else if (dialerPresent && PtInRect(&layout.serviceRect, p)) {
        selection = layout.serviceRect;
    } else if (PtInRect(&layout.statusRect, p)) {
        selection = layout.statusRect;
    } else if (y >= layout.listRect.top) {
        LONG d = CurrentFrame()->scroll - layout.listRect.top;
        LONG r = RowAtOffset(y + d);
        if (!IsSelectable(r)) {
            NoHighlight();
            return;
        }
        LONG top = listGeometry.rowOffsets[r] - d;
        if (top < layout.listRect.top) top = layout.listRect.top;
        LONG bottom = listGeometry.rowOffsets[r + 1] - d;
        if (bottom >= layout.categoryBarRect.top) bottom = layout.categoryBarRect.top;
        if (top <= y && y <= bottom) {
            SetRect(&selection, layout.listRect.left, top, layout.listRect.right, bottom);
        } else {
            NoHighlight();
        }
    } else {
        NoHighlight();
    }
}

void IndexStripScroll(LONG y) {
    scrollState.velocity = INDEX_DRAG_VELOCITY;
    scrollState.scrollActive = true;
    LONG maxScroll = listGeometry.maxScroll;
    LONG height = screenLayout.listAreaHeight;
    LONG fromTop = y - screenLayout.listRect.top;
    LONG offset = 0;
    heldLetter.index = -1;
    // A list area of no height has no strip positions: the list stays at its top.
    if (height > 0) {
        if (currentTab == CATEGORY_APPLICATIONS) {
            LONG letters = listGeometry.letterCount;
            LONG p = (letters * fromTop) / height;
            if (p < 0) {
                offset = 0;
            } else if (p < letters) {
                offset = listGeometry.letterOffsets[p];
                if (indexLetters) heldLetter = HeldLetter{p, y};
            } else {
                offset = maxScroll;
            }
        } else {
            offset = static_cast<LONG>((static_cast<double>(fromTop) / height) * maxScroll);
        }
    }
    if (offset >= maxScroll) offset = maxScroll;
    if (offset <= 0) offset = 0;
    CurrentFrame()->scroll = offset;
}

LRESULT CALLBACK OnLButtonDown(HWND window, UINT, WPARAM, LPARAM lParam) {
    POINT p = StylusPoint(lParam);
    scrollState.pressPoint = p;
    scrollState.lastPoint = p;
    scrollState.pressTick = GetTickCount();
    scrollState.buttonDown = true;

    if (scrollState.scrollActive && PtInRect(&screenLayout.listRect, p)) {
        // The press ends the fling's speed; tilt scrolling that is on goes on under the finger.
        if (!scrollState.tiltActive) KillTimer(window, TIMER_KINETIC);
        KillTimer(window, TIMER_SCROLL_TO);
        double speed = scrollState.velocity;
        scrollState.velocity = 0.0;
        NoHighlight();
        // scrollActive stays set, so the release of this press does nothing more.
        if (speed < -SLOW_MOTION_LIMIT || speed > SLOW_MOTION_LIMIT) return 0;
        scrollState.scrollActive = false;
    }
    if (pageTransition.active) return 0;

    Invalidate(window, screenLayout.selectionRect);
    HitTest(p.x, p.y);
    Invalidate(window, screenLayout.selectionRect);

    // After HitTest: a press low on the add button both lights it and starts a strip drag.
    if (p.x > (screenLayout.listRect.right * 8) / 10 && p.y >= screenLayout.titleRect.bottom &&
        p.y < screenLayout.categoryBarRect.top && navDepth == 1) {
        scrollState.scrollActive = true;
        IndexStripScroll(p.y);
        Invalidate(window, screenLayout.listRect);
    }
    return 0;
}

LRESULT CALLBACK OnMouseMove(HWND window, UINT, WPARAM, LPARAM lParam) {
    DWORD now = GetTickCount();
    if (pageTransition.active) return 0;
    POINT p = StylusPoint(lParam);
    ScrollState& s = scrollState;

    // The pressed tab follows the stylus along the bar.
    if (s.pressPoint.y >= screenLayout.categoryBarRect.top) {
        if (p.y > screenLayout.categoryBarRect.top) {
            s.pressPoint = p;
            Invalidate(window, screenLayout.categoryBarRect);
        }
        return 0;
    }
    // Presses on the status strip, the title bar or the add button never scroll.
    if (s.pressPoint.y < screenLayout.titleRect.bottom) return 0;
    if (HasAddRoutine() && s.pressPoint.y < screenLayout.titleRect.top + ADD_BUTTON_SIZE &&
        s.pressPoint.x >= screenLayout.listRect.right - ADD_BUTTON_SIZE) {
        return 0;
    }

    if (s.scrollActive && s.velocity == INDEX_DRAG_VELOCITY) {
        Invalidate(window, screenLayout.selectionRect);
        SetRect(&screenLayout.selectionRect, -1, -1, -1, -1);
        IndexStripScroll(p.y);
        Invalidate(window, screenLayout.listRect);
        UpdateWindow(window);
        return 0;
    }

    if (!s.dragging) {
        LONG travel = p.y - s.pressPoint.y;
        if (travel < 0) travel = -travel;
        if (travel <= DRAG_THRESHOLD) return 0;
        ClearSelection();
        s.dragging = true;
    }
    if (s.scrollActive) s.scrollActive = false;

    CurrentFrame()->scroll += s.lastPoint.y - p.y;
    s.lastPoint = p;
    // The average speed since the press. A move in the press's own millisecond counts as one
    // millisecond, as the kinetic step does, so the speed stays finite.
    LONG elapsed = static_cast<LONG>(now - s.pressTick);
    if (elapsed <= 0) elapsed = 1;
    s.velocity = static_cast<double>(p.y - s.pressPoint.y) / static_cast<double>(elapsed);
    s.lastTick = now;

    Invalidate(window, screenLayout.listRect);
    UpdateWindow(window);
    return 0;
}

LRESULT CALLBACK OnLButtonUp(HWND window, UINT, WPARAM, LPARAM lParam) {
    POINT p = StylusPoint(lParam);
    ScrollState& s = scrollState;
    const ScreenLayout& layout = screenLayout;

    // The end of a strip drag, or of a press that stopped a fast fling: no tap action.
    if (s.scrollActive && PtInRect(&layout.listRect, s.pressPoint)) {
        s.scrollActive = false;
        s.buttonDown = false;
        Invalidate(window, layout.pageRect);
        return 0;
    }
    if (pageTransition.active || !s.buttonDown) return 0;

    s.buttonDown = false;
    Invalidate(window, layout.selectionRect);

    const RECT& bar = layout.categoryBarRect;
    if (PtInRect(&bar, s.pressPoint) && PtInRect(&bar, p)) {
        LONG tab = (p.x * 5) / (bar.right - bar.left);
        highlightedTab = tab;
        if (tab == currentTab && tab == CurrentFrame()->category) {
            Post(window, CMD_REFRESH, 0);
        } else {
            Post(window, CMD_OPEN_CATEGORY, tab);
        }
        UpdateWindow(window);
        return 0;
    }

    if (s.dragging) {
        LONG scroll = CurrentFrame()->scroll;
        if (scroll < 0) {
            s.dragging = false;
            ScrollTo(window, 0, PULL_BACK_MS);
        } else if (scroll > listGeometry.maxScroll) {
            s.dragging = false;
            ScrollTo(window, listGeometry.maxScroll, PULL_BACK_MS);
        } else {
            // The fling keeps the speed of the last move, whatever its size.
            SetTimer(window, TIMER_KINETIC, TIMER_PERIOD_MS, NULL);
            s.scrollActive = true;
            s.dragging = false;
            return 0;
        }
    } else if (HasAddRoutine() && OnAddButton(p)) {
        Post(window, CMD_ADD, 0);
    } else if (dialerPresent && PtInRect(&layout.serviceRect, s.pressPoint) && PtInRect(&layout.serviceRect, p)) {
        Post(window, CMD_DIALER_SERVICES, 0);
    } else if (PtInRect(&layout.statusRect, s.pressPoint) && PtInRect(&layout.statusRect, p)) {
        ShowWindow(window, SW_MINIMIZE);
    } else if (p.y >= layout.listRect.top && ItemCount() > 0) {
        LONG h = CurrentFrame()->scroll + p.y - layout.listRect.top;
        LONG r = RowAtOffset(h);
        // Both ends of a row's span count: a tap on the last row's bottom line is on that row.
        if (listGeometry.rowOffsets[r] <= h && h <= listGeometry.rowOffsets[r + 1]) {
            Post(window, CMD_ACTIVATE_ITEM, r);
        }
    }
    UpdateWindow(window);
    return 0;
}
