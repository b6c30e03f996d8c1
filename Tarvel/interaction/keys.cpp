// Keys move the selection and switch tabs; a held key slows down to group steps.
#include "Tarvel/interaction/keys.h"

#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"

// Repeats up to this many step one item each; after that only every GROUP_REPEAT_EVERY-th acts.
#define SINGLE_STEP_REPEATS 10
#define GROUP_REPEAT_EVERY 5
#define KEY_REPEAT_BIT (1L << 30)

// Wheel directions in bits 8 to 11 of WM_NAVWHEEL's wParam.
#define WHEEL_STEP_DOWN 8
#define WHEEL_STEP_UP 9

LONG keyRepeatCount = 0;

namespace {

bool WhollyVisible(LONG row, LONG scroll) {
    return listGeometry.rowOffsets[row] >= scroll &&
           listGeometry.rowOffsets[row + 1] <= scroll + screenLayout.listAreaHeight;
}

void StepUp(bool groupStep) {
    LONG& scroll = CurrentFrame()->scroll;
    LONG r = SelectPrevious(RowAtOffset(scroll + screenLayout.listAreaHeight), groupStep);
    if (r == -1 || WhollyVisible(r, scroll)) return;
    // The row comes to the bottom edge.
    LONG top = listGeometry.rowOffsets[r + 1] - screenLayout.listAreaHeight;
    scroll = top < 0 ? 0 : top;
}

void StepDown(bool groupStep) {
    LONG& scroll = CurrentFrame()->scroll;
    LONG r = SelectNext(RowAtOffset(scroll), groupStep);
    if (r == -1 || WhollyVisible(r, scroll)) return;
    // The row comes to the top edge, but the list does not scroll past its end.
    LONG end = listGeometry.contentHeight - screenLayout.listAreaHeight;
    LONG top = listGeometry.rowOffsets[r];
    scroll = top < end ? top : end;
}

}  // namespace

LRESULT CALLBACK OnKeyDown(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    if (pageTransition.active) return 0;
    if (scrollState.scrollActive) {
        // A key ends the fling's speed; tilt scrolling that is on still needs the timer.
        if (!scrollState.tiltActive) KillTimer(window, TIMER_KINETIC);
        scrollState.velocity = 0.0;
        scrollState.scrollActive = false;
    }

    bool groupStep = false;
    if ((lParam & KEY_REPEAT_BIT) == 0) {
        keyRepeatCount = 0;
    } else {
        LONG n = ++keyRepeatCount;
        if (n >= SINGLE_STEP_REPEATS) {
            if (n % GROUP_REPEAT_EVERY != 0) return 0;
            groupStep = true;
        }
    }

    switch (wParam) {
    case VK_RETURN:
        if (GetSelection() >= 0) PostMessageW(window, WM_COMMAND, CMD_ACTIVATE_ITEM, GetSelection());
        break;
    case VK_LEFT:
        if (currentTab > 0) PostMessageW(window, WM_COMMAND, CMD_OPEN_CATEGORY, currentTab - 1);
        break;
    case VK_RIGHT:
        if (currentTab < 4) PostMessageW(window, WM_COMMAND, CMD_OPEN_CATEGORY, currentTab + 1);
        break;
    case VK_UP:
        StepUp(groupStep);
        break;
    case VK_DOWN:
        StepDown(groupStep);
        break;
    case VK_TTALK:
        PostMessageW(window, WM_COMMAND, CMD_START_DIALER, 0);
        return 0;
    default:
        break;
    }
    InvalidateRect(window, &screenLayout.listRect, FALSE);
    UpdateWindow(window);
    return 0;
}

LRESULT CALLBACK OnNavWheel(HWND window, UINT, WPARAM wParam, LPARAM) {
    // lParam 0: every wheel step is a fresh press.
    switch ((wParam >> 8) & 0xF) {
    case WHEEL_STEP_DOWN:
        PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
        break;
    case WHEEL_STEP_UP:
        PostMessageW(window, WM_KEYDOWN, VK_UP, 0);
        break;
    default:
        break;
    }
    return 0;
}
