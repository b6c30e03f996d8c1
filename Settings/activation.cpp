#include "Settings/option_model.h"
#include "Settings/settings_app.h"
#include "Settings/settings_view.h"
#include "shared/status/status_bar.h"

LRESULT CALLBACK SettingsOnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RECT target;
    if (wParam == WA_ACTIVE || wParam == WA_CLICKACTIVE) {
        DWORD flags;
        if (SettingsFullScreen()) {
            SetRect(&target, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
            flags = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON;
        } else {
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &target, 0);
            flags = SHFS_SHOWTASKBAR | SHFS_HIDESIPBUTTON;
        }
        SHFullScreen(window, flags);
        // MoveWindow takes a width and height, so a work area from top 26 to bottom 320 becomes a
        // height of 294. A changed size comes back through SettingsOnSize, which rebuilds the
        // layout.
        MoveWindow(window, target.left, target.top, target.right - target.left, target.bottom - target.top, TRUE);
        ShowWindow(window, SW_SHOWNORMAL);
    } else {
        // Switching away ends the program, leaving the shell's bars as they were.
        SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &target, 0);
        MoveWindow(window, target.left, target.top, target.right - target.left, target.bottom - target.top, TRUE);
        // WM_DESTROY is handled inside this call, so the options are already written when it
        // returns.
        DestroyWindow(window);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK SettingsOnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A size reported while the window is being created comes before the skin and fonts exist;
    // start-up lays the window out itself once they do.
    if (settingsRecord != nullptr) FollowSettingsScreen(window);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK SettingsOnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CoUninitialize();
    WriteOptions();
    // The same condition guarded the registration in SettingsInitInstance. It tests the value read
    // at start, so toggling the Full Screen row cannot unbalance the pair.
    if (SettingsFullScreen()) CloseStatusNotifications();
    PostQuitMessage(0);
    return 0;
}

LRESULT CALLBACK SettingsOnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // During an open or close animation the timer repaints at each step anyway.
    if (!settingsView.animating) UpdateWindow(window);
    return 0;
}

LRESULT CALLBACK SettingsOnStatusChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ReadDeviceStatus((DWORD)lParam);
    InvalidateRect(window, &settingsView.stripArea, FALSE);
    return 0;
}
