#include "Tarvel/shell/message_map.h"

#include "shared/status/status_bar.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/interaction/type_find.h"
#include "Tarvel/presentation/paint.h"
#include "Tarvel/presentation/screen_layout.h"

// Searched in this order; the first row whose message matches handles it.
const MessageMapEntry messageMap[MESSAGE_MAP_ROWS] = {
    /*  1 */ {WM_PAINT, OnPaint},
    /*  2 */ {WM_DESTROY, OnDestroy},
    /*  3 */ {WM_ACTIVATE, OnActivate},
    /*  4 */ {WM_SIZE, OnSize},
    /*  5 */ {WM_LBUTTONDOWN, OnLButtonDown},
    /*  6 */ {WM_MOUSEMOVE, OnMouseMove},
    /*  7 */ {WM_LBUTTONUP, OnLButtonUp},
    /*  8 */ {WM_TIMER, OnTimer},
    /*  9 */ {WM_KEYDOWN, OnKeyDown},
    /* 10 */ {WM_COMMAND, OnCommand},
    /* 11 */ {WM_STATUSCHANGE, OnStatusChange},
    /* 12 */ {WM_DIALERSERVICES, OnDialerServicesChange},
    /* 13 */ {WM_CALLCOUNT, OnCallCountChange},
    /* 14 */ {WM_NAVWHEEL, OnNavWheel},
    /* 15 */ {WM_TILT, OnTilt},
    // Keyboard text, which the device's keys do not make, and the find that waits for a page.
    /* 16 */ {WM_CHAR, OnChar},
    /* 17 */ {WM_FINDTYPED, OnFindTyped},
    /* 18 */ {WM_STARTMENUCHANGE, OnStartMenuChange},
};

LRESULT CALLBACK LauncherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    for (const MessageMapEntry& row : messageMap) {
        if (row.message == message) return row.handler(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The strip's values live in the shared status module; only the launcher knows where it is drawn.
LRESULT CALLBACK OnStatusChange(HWND window, UINT, WPARAM, LPARAM lParam) {
    ReadDeviceStatus(static_cast<DWORD>(lParam));
    InvalidateRect(window, &screenLayout.statusRect, FALSE);
    UpdateWindow(window);
    return 0;
}
