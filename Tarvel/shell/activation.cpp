#include "shared/settings/settings_store.h"
#include "shared/status/status_bar.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"

namespace {

void MoveToRect(HWND window, const RECT& rect) {
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

RECT WorkArea() {
    RECT area = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

}  // namespace

LRESULT CALLBACK OnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WORD state = LOWORD(wParam);
    bool fullScreen = appSettings != nullptr && appSettings->fullScreen;
    if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
        RECT target;
        DWORD flags;
        if (fullScreen) {
            SetRect(&target, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
            flags = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON;
        } else {
            target = WorkArea();
            flags = SHFS_SHOWTASKBAR | SHFS_HIDESIPBUTTON;
        }
        SHFullScreen(window, flags);
        MoveToRect(window, target);
        // A press begun before the launcher lost the foreground is forgotten.
        scrollState.buttonDown = false;
        highlightedTab = currentTab;
        ShowWindow(window, SW_SHOWNORMAL);
    } else if (lParam != 0) {
        SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
        MoveToRect(window, WorkArea());
    } else if (appSettings != nullptr && appSettings->exitOnMinimize) {
        DestroyWindow(window);
    } else if (backOnDeactivate) {
        // The argument 0 means no slide, so the page changes at once. Clearing the flag afterwards
        // makes one activated item cause one step back.
        PostMessageW(window, WM_COMMAND, CMD_BACK, 0);
        backOnDeactivate = 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK OnSize(HWND window, UINT, WPARAM wParam, LPARAM) {
    // Before the settings exist (during window creation) start-up builds the screen itself.
    if (appSettings == nullptr) return 0;
    switch (wParam) {
    case SIZE_RESTORED:
    case SIZE_MAXIMIZED:
    case SIZE_MAXSHOW:
        FollowScreen(window);
        break;
    case SIZE_MINIMIZED:
        if (appSettings->exitOnMinimize) DestroyWindow(window);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CALLBACK OnDestroy(HWND, UINT, WPARAM, LPARAM) {
    CoUninitialize();
    // Failed start-up also arrives here, so slots may be empty.
    for (HREGNOTIFY& notify : launcherNotify) {
        if (notify != nullptr) {
            RegistryCloseNotification(notify);
            notify = nullptr;
        }
    }
    // Mirrors start-up, which registers these only for full screen; the settings are still null if
    // allocating them failed.
    if (appSettings != nullptr && appSettings->fullScreen) CloseStatusNotifications();
    CloseNavWheel();
    CloseTiltSensor();
    PostQuitMessage(0);
    return 0;
}
