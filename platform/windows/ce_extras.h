// The Windows CE calls and constants that desktop Windows lacks, implemented in this folder for
// the Windows build only (the notification broker's calls are declared for both builds in
// common/snapi.h).
//
// Besides adding calls, this header reroutes nine real Win32 names with #define, in program code
// only (see the end): GetTickCount, SetTimer, KillTimer, GetMessageW, StretchBlt, ShellExecuteExW,
// CreateProcessW, SHGetSpecialFolderPath and MessageBoxW (with the A/W-less GetMessage,
// CreateProcess and MessageBox) go to Tarvel* versions that run on a script's clock and keep the
// device's ways where desktop Windows differs.
#pragma once

#ifndef WS_EX_NODRAG
#  define WS_EX_NODRAG 0x40000000L
#endif
#ifndef VK_TTALK
#  define VK_TTALK VK_F3
#endif
#ifndef VK_TEND
#  define VK_TEND VK_F4
#endif

// ---- the shell's full-screen call -------------------------------------------------------------
#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020
BOOL SHFullScreen(HWND window, DWORD state);

// Decodes a PNG into a 32-bit bitmap; a missing, corrupt or absurdly large picture gives none.
HBITMAP SHLoadImageFile(LPCWSTR fileName);

// ---- device libraries: CE looks entry points up by a wide name ----------------------------------
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);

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
