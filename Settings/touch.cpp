/*
 * Turns touches on the settings list into scrolling, taps or closing the window. The press handler
 * records where and when the touch began in settingsTouch, the move handler scrolls by the
 * distance since the previous point, and the release handler uses the start point and dragActive
 * to choose what happens. A tap goes through TapList, which maps the height to a row or to an
 * entry of the open list. While the view is animating, moves and releases are ignored.
 */
#include <cstdlib>

#include "Settings/interaction.h"
#include "Settings/option_model.h"
#include "Settings/settings_app.h"
#include "Settings/settings_view.h"
#include "shared/skin/skin.h"

TouchState settingsTouch;

static POINT TouchPoint(LPARAM lParam) {
    POINT point = {(LONG)LOWORD(lParam), (LONG)HIWORD(lParam)};
    return point;
}

LRESULT CALLBACK SettingsOnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TouchState& touch = settingsTouch;
    touch.touchDownPoint = touch.lastTouchPoint = TouchPoint(lParam);
    touch.touchDownTime = GetTickCount();
    if (settingsView.animating) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK SettingsOnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SettingsView& view = settingsView;
    TouchState& touch = settingsTouch;
    if (view.animating) return 0;
    // A touch that starts in the status strip never scrolls.
    if (touch.touchDownPoint.y < view.stripArea.bottom) return 0;
    POINT point = TouchPoint(lParam);
    // Once set, the flag stays until the release, so a finger that returns to its starting point
    // still ends a drag and not a tap.
    if (std::abs(point.y - touch.touchDownPoint.y) > DRAG_THRESHOLD) touch.dragActive = true;
    // Moving up makes y smaller and scrollPos larger: from 200 to 190 adds 10.
    view.scrollPos += touch.lastTouchPoint.y - point.y;
    touch.lastTouchPoint = point;
    // The speed is the average since touch-down, positive downwards: 60 pixels down in 120 ms
    // gives 0.5.
    DWORD now = GetTickCount();
    // A move in the same millisecond as the touch-down counts as one millisecond.
    touch.scrollVelocity = (double)(point.y - touch.touchDownPoint.y) / ElapsedAtLeastOne(touch.touchDownTime, now);
    touch.lastMoveTime = now;
    InvalidateRect(window, &view.listArea, FALSE);
    UpdateWindow(window);
    return 0;
}

static void TapEntry(HWND window, int contentY) {
    int s = displayScale;
    if (expandedRow < 0 || kOptionTable[expandedRow].rowKind != OPTION_CHOICE) return;
    // The final minus 1 skips the height of the choice row itself, so the first entry is 0.
    int entry = ((contentY - expandedRow * s * ENTRY_HEIGHT) / ENTRY_HEIGHT) / s - 1;
    // Possible while a list pulled far below its top glides back: not an entry.
    if (entry < 0 || entry >= choiceCount) return;
    ChooseEntry(expandedRow, entry);
    StartOpenCloseAnimation(window, ANIM_CLOSE, CLOSE_DURATION_MS);
}

static void TapRow(HWND window, int row) {
    if (row < 0 || row >= OPTION_COUNT) return;
    if (expandedRow >= 0) StartOpenCloseAnimation(window, ANIM_CLOSE, CLOSE_DURATION_MS);
    if (kOptionTable[row].rowKind == OPTION_CHOICE) {
        // Another row has to wait in pendingRow while the open list closes.
        if (row != expandedRow && expandedRow >= 0) pendingRow = row;
        if (!settingsView.animating) OpenChoiceRow(window, row);
    } else {
        ToggleOption(row);
    }
}

// A tap in the list: on a row, on an entry of the open list, or on nothing.
static void TapList(HWND window, int releaseY) {
    const SettingsView& view = settingsView;
    int s = displayScale;
    int contentY = (releaseY - view.listArea.top) + view.scrollPos;
    int row = (contentY / OPTION_ROW_HEIGHT) / s;
    if (row > expandedRow) {
        // Rows beneath the open list are shifted by its height. With rows of 40, scale 1, row 1
        // open and a list of 120, height 130 gives 0 and is an entry, while 210 gives 2, a real
        // row.
        int below = ((contentY - view.openListHeight) / OPTION_ROW_HEIGHT) / s;
        if (below <= expandedRow) {
            TapEntry(window, contentY);
            return;
        }
        row = below;
    }
    if (row == -1)
        TapEntry(window, contentY);
    else
        TapRow(window, row);
}

LRESULT CALLBACK SettingsOnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SettingsView& view = settingsView;
    TouchState& touch = settingsTouch;
    if (view.animating) return 0;
    POINT point = TouchPoint(lParam);
    // Both ends of the touch must lie in the strip, so sliding out of it cancels the close.
    if (PtInRect(&view.stripArea, touch.touchDownPoint) && PtInRect(&view.stripArea, point)) {
        DestroyWindow(window);
        UpdateWindow(window);
        return 0;
    }
    if (touch.dragActive) {
        touch.dragActive = false;
        // A list released beyond either limit glides back to it; one within the limits is left to
        // the kinetic timer.
        if (view.scrollPos < view.scrollMin) {
            StartScrollTo(window, view.scrollMin, GLIDE_BACK_DURATION_MS);
            UpdateWindow(window);
        } else if (view.scrollPos > view.scrollMax) {
            StartScrollTo(window, view.scrollMax, GLIDE_BACK_DURATION_MS);
            UpdateWindow(window);
        } else {
            SetTimer(window, TIMER_KINETIC, TIMER_PERIOD_MS, nullptr);
        }
        return 0;
    }
    TapList(window, point.y);
    WriteOptions();
    InvalidateRect(window, &view.listArea, FALSE);
    UpdateWindow(window);
    return 0;
}
