/*
 * Routes window messages through a table: the first row with a matching message handles it, and
 * the rest go to DefWindowProcW.
 */
#include "Settings/settings_app.h"
#include "shared/status/status_bar.h"

// Keep SETTINGS_MESSAGE_ROWS equal to the rows here. A larger count would add a zeroed row that
// matches WM_NULL and calls a null handler.
const SettingsMessageRow settingsMessageMap[SETTINGS_MESSAGE_ROWS] = {
    {WM_PAINT, SettingsOnPaint},
    {WM_DESTROY, SettingsOnDestroy},
    {WM_ACTIVATE, SettingsOnActivate},
    {WM_SIZE, SettingsOnSize},
    {WM_LBUTTONDOWN, SettingsOnLButtonDown},
    {WM_MOUSEMOVE, SettingsOnMouseMove},
    {WM_LBUTTONUP, SettingsOnLButtonUp},
    {WM_TIMER, SettingsOnTimer},
    {WM_KEYDOWN, SettingsOnKeyDown},
    {WM_STATUSCHANGE, SettingsOnStatusChange},
};

LRESULT CALLBACK SettingsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    for (const SettingsMessageRow& row : settingsMessageMap) {
        if (row.message == message) return row.handler(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
