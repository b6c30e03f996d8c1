// Keys move the selection and switch tabs; a held key slows down to group steps.
#include "Tarvel/interaction/keys.h"

#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/interaction/type_find.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"
#include "shared/skin/display_scale.h"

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

// The row comes to the bottom edge.
LONG RowAtBottom(LONG row) {
    LONG top = listGeometry.rowOffsets[row + 1] - screenLayout.listAreaHeight;
    return top < 0 ? 0 : top;
}

// The row comes to the top edge, but the list does not scroll past its end.
LONG RowAtTop(LONG row) {
    LONG end = listGeometry.contentHeight - screenLayout.listAreaHeight;
    LONG top = listGeometry.rowOffsets[row];
    return top < end ? top : end;
}

void StepUp(bool groupStep) {
    LONG& scroll = CurrentFrame()->scroll;
    LONG r = SelectPrevious(RowAtOffset(scroll + screenLayout.listAreaHeight), groupStep);
    if (r == -1 || WhollyVisible(r, scroll)) return;
    scroll = RowAtBottom(r);
}

void StepDown(bool groupStep) {
    LONG& scroll = CurrentFrame()->scroll;
    LONG r = SelectNext(RowAtOffset(scroll), groupStep);
    if (r == -1 || WhollyVisible(r, scroll)) return;
    scroll = RowAtTop(r);
}

// The selectable row nearest to wanted, looking in the direction of travel first and then back;
// -1 when the page has none.
LONG SelectableNear(LONG wanted, bool forward) {
    LONG count = ItemCount();
    if (wanted < 0) wanted = 0;
    if (wanted > count - 1) wanted = count - 1;
    LONG step = forward ? 1 : -1;
    for (LONG i = wanted; i >= 0 && i < count; i += step) {
        if (IsSelectable(i)) return i;
    }
    for (LONG i = wanted - step; i >= 0 && i < count; i -= step) {
        if (IsSelectable(i)) return i;
    }
    return -1;
}

// Home, End, Page Up and Page Down: the first or last selectable item, or one a screen of rows
// from the selection (from the row at the viewport's top edge, or bottom edge, without one); the
// new row is brought into view as UP (backwards) or DOWN (forwards) bring theirs.
void Jump(WPARAM key) {
    LONG count = ItemCount();
    LONG& scroll = CurrentFrame()->scroll;
    LONG rowHeight = ROW_HEIGHT * displayScale;
    LONG screenRows = rowHeight > 0 ? screenLayout.listAreaHeight / rowHeight : 1;
    if (screenRows < 1) screenRows = 1;
    bool forward = key == VK_END || key == VK_NEXT;
    LONG wanted;
    if (key == VK_HOME) {
        wanted = 0;
    } else if (key == VK_END) {
        wanted = count - 1;
    } else if (selectedIndex >= 0) {
        wanted = selectedIndex + (forward ? screenRows : -screenRows);
    } else {
        LONG edge = forward ? RowAtOffset(scroll) : RowAtOffset(scroll + screenLayout.listAreaHeight);
        wanted = edge + (forward ? screenRows : -screenRows);
    }
    LONG r = count > 0 ? SelectableNear(wanted, forward) : -1;
    selectedIndex = r;
    if (r == -1 || WhollyVisible(r, scroll)) return;
    scroll = forward ? RowAtTop(r) : RowAtBottom(r);
}

// Keys that edit the typed text while typing lasts; otherwise they are keys like any other.
bool EditTyping(HWND window, WPARAM key) {
    if (typedText.length == 0) return false;
    if (key == VK_BACK) {
        EraseTypedLetter(window);
    } else if (key == VK_ESCAPE) {
        EndTyping(window);
    } else {
        return false;
    }
    UpdateWindow(window);
    return true;
}

bool EndsTyping(WPARAM key) {
    switch (key) {
    case VK_RETURN:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
        return true;
    default:
        return false;
    }
}

}  // namespace

LONG ScrollForRow(LONG row, LONG scroll) {
    if (WhollyVisible(row, scroll)) return scroll;
    return listGeometry.rowOffsets[row] < scroll ? RowAtBottom(row) : RowAtTop(row);
}

LRESULT CALLBACK OnKeyDown(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    if (EditTyping(window, wParam)) return 0;
    if (EndsTyping(wParam)) EndTyping(window);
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
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
        Jump(wParam);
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
