// The Windows build's reroutes: nine real Win32 names go, with #define and in program code only
// (see the end), to Tarvel* versions in this folder: GetTickCount, SetTimer, KillTimer,
// GetMessageW, StretchBlt, ShellExecuteExW, CreateProcessW, SHGetSpecialFolderPath and MessageBoxW
// (with the A/W-less GetMessage, CreateProcess and MessageBox). They run on a script's clock and
// keep the device's ways where desktop Windows differs. The CE calls desktop Windows lacks are
// declared for both builds in common/ce_extras.h.
#pragma once

// ---- scripted runs, the device folder and the device's ways ---------------------------------------
// The same TARVEL_ variables drive this build as the host layer's. While a script runs, the clock,
// the timers and the message loop are the script's; without one those calls are the platform's own.
// The others below keep what the device does where desktop Windows differs. This folder's own
// sources define TARVEL_PLATFORM_CALLS to reach the real calls.
DWORD TarvelGetTickCount(void);
UINT_PTR TarvelSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL TarvelKillTimer(HWND window, UINT_PTR id);
BOOL TarvelGetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// The device's stretch takes the nearest pixel (its only modes are COLORONCOLOR and BILINEAR);
// desktop Windows' default, BLACKONWHITE, would AND together the pixels a shrink drops.
BOOL TarvelStretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                      int sourceWidth, int sourceHeight, DWORD rop);
// A shortcut in the device's text form ("length#target arguments") starts its target; desktop
// Windows reads only its own binary shortcuts.
BOOL TarvelShellExecuteExW(SHELLEXECUTEINFOW* info);
// A bare program name is looked up as the device looks it up (its \Windows among the places), not
// only in the current folder as desktop Windows does when the name comes as lpApplicationName.
BOOL TarvelCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                          LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information);
// CSIDL_PROGRAMS is the device's \Windows\Start Menu\Programs when TARVEL_DEVICE names a device.
BOOL TarvelGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);
// While a script runs nobody can answer a box: its "<caption>: <text>" goes to stderr and it
// returns IDOK at once, as on the host layer.
int TarvelMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

#ifndef TARVEL_PLATFORM_CALLS
#  undef GetMessage
#  undef SHGetSpecialFolderPath
#  define GetTickCount TarvelGetTickCount
#  define SetTimer TarvelSetTimer
#  define KillTimer TarvelKillTimer
#  define GetMessageW TarvelGetMessageW
#  define GetMessage TarvelGetMessageW
#  define SHGetSpecialFolderPath TarvelGetSpecialFolderPath
#  define StretchBlt TarvelStretchBlt
#  define ShellExecuteExW TarvelShellExecuteExW
#  undef CreateProcess
#  define CreateProcessW TarvelCreateProcessW
#  define CreateProcess TarvelCreateProcessW
#  undef MessageBox
#  define MessageBoxW TarvelMessageBoxW
#  define MessageBox TarvelMessageBoxW
#endif
