// The launcher process: its instance, its one window, its settings and its own notifications.
#pragma once

#include "win32.h"
#include "shared/skin/display_scale.h"

struct AppSettings;

#define LAUNCHER_CLASS_NAME TEXT("Tarvel")
#define LAUNCHER_TITLE TEXT("Tarvel")
// A second copy hands its command line to the running one and ends with this code.
#define EXIT_ALREADY_RUNNING 16

// Slots of launcherNotify.
#define NOTIFY_DIALER_SERVICE 0
#define NOTIFY_CALL_COUNT 1
#define LAUNCHER_NOTIFY_COUNT 2

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern AppSettings* appSettings;  // loaded once at start-up, kept until the process ends
extern HREGNOTIFY launcherNotify[LAUNCHER_NOTIFY_COUNT];

// Returns the main window, or none when this copy must end.
HWND InitInstance(HINSTANCE instance, LPWSTR commandLine, int showCommand);
// WM_SIZE: the display scale, fonts, skin, buffers and layout of the screen as it is now, the page
// and its scroll position kept within the new range; invalidates the window.
void FollowScreen(HWND window);
