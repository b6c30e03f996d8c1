// The Windows CE calls and constants that desktop Windows lacks, declared once for both builds and
// read after the platform's own types (win32.h includes it). The host layer implements the calls
// in its modules; the Windows build in platform/windows/.
#pragma once

#define WS_EX_NODRAG 0x40000000L
// The phone's talk and end keys.
#define VK_TTALK VK_F3
#define VK_TEND VK_F4

// ---- the shell's full-screen call ---------------------------------------------------------------
#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020
BOOL SHFullScreen(HWND window, DWORD state);

// Decodes a PNG into a 32-bit bitmap; a missing, corrupt or absurdly large picture gives none.
HBITMAP SHLoadImageFile(LPCWSTR fileName);

// Device libraries: CE looks entry points up by a wide name.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
