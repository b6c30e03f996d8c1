// Windows of other processes. This first step knows none: every window is of this process.
#include "platform/host/windows/remote.h"

bool HostIsRemoteWindow(HWND window) { return false; }
bool HostPostRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { return false; }
bool HostSendRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) { return false; }
bool HostForegroundRemote(HWND window) { return false; }
HWND HostFindRemoteWindow(LPCWSTR className, LPCWSTR windowName) { return nullptr; }
void HostAdvertiseWindows() {}
void HostAnnounceForeground() {}
void HostStartMessaging() {}
void HostStopMessaging() {}
bool HostMessageMayCross(UINT message) { return false; }
