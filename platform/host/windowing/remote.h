// Windows of other processes of the same user on the same device, as the windowing module sees
// them (implemented in ipc/). A remote window has a local stand-in handle.
#pragma once

#include "platform/host/api/types.h"

// Asks the peer whether its window still exists.
bool HostIsRemoteWindow(HWND window);
// Each asks the peer; false when the handle is no remote window or the peer does not answer.
bool HostPostRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool HostSendRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
bool HostForegroundRemote(HWND window);
// A window of another process with this class (and title when given), as a stand-in handle.
HWND HostFindRemoteWindow(LPCWSTR className, LPCWSTR windowName);
// Tells other processes which windows this one has (after each creation and destruction).
void HostAdvertiseWindows();
// Tells the other processes that one of our windows came to the foreground.
void HostAnnounceForeground();
// Starts listening for other processes (the loop watches the socket); idempotent.
void HostStartMessaging();
void HostStopMessaging();
// Messages that may cross: integers only, no pointers.
bool HostMessageMayCross(UINT message);
