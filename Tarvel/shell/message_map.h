// The launcher's window messages and the table that routes each to its handler.
#pragma once

#include "win32.h"

#define WM_DIALERSERVICES (WM_APP + 2)  // 0x8002
#define WM_CALLCOUNT (WM_APP + 3)       // 0x8003
#define WM_STARTMENUCHANGE (WM_APP + 4) // 0x8004
#define WM_NAVWHEEL (WM_USER + 200)     // 0x4C8
#define WM_TILT (WM_USER + 209)         // 0x4D1

struct MessageMapEntry {
    UINT message;
    WNDPROC handler;
};

#define MESSAGE_MAP_ROWS 18
extern const MessageMapEntry messageMap[MESSAGE_MAP_ROWS];

// Scans messageMap from the top and returns the first match's result. DefWindowProcW runs only for
// messages without a row, so a handler that still needs the default processing has to call it
// itself.
LRESULT CALLBACK LauncherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- handlers ------------------------------------------------------------------------------------
LRESULT CALLBACK OnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnStatusChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnDialerServicesChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnCallCountChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnStartMenuChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnNavWheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OnTilt(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- optional device libraries -------------------------------------------------------------------
LONG OpenNavWheel(HWND window);
LONG OpenTiltSensor(HWND window);
void CloseNavWheel();
void CloseTiltSensor();
