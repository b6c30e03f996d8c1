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
#define NOTIFY_START_MENU 2
#define LAUNCHER_NOTIFY_COUNT 3

// Written when the Start menu's shortcuts were changed for the user (the host's applications
// installed or removed): the count of changes in the upper bits, bit n for category n below them.
#define START_MENU_KEY TEXT("System\\State\\Start Menu")
#define START_MENU_CHANGES TEXT("Changes")

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern AppSettings* appSettings;  // loaded once at start-up, kept until the process ends
extern HREGNOTIFY launcherNotify[LAUNCHER_NOTIFY_COUNT];

// Returns the main window, or none when this copy must end.
HWND InitInstance(HINSTANCE instance, LPWSTR commandLine, int showCommand);
// WM_SIZE: the display scale, fonts, skin, buffers and layout of the screen as it is now, the page
// and its scroll position kept within the new range; invalidates the window.
void FollowScreen(HWND window);
