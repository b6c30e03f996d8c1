#include "Tarvel/shell/launcher_app.h"

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
AppSettings* appSettings = nullptr;
HREGNOTIFY launcherNotify[LAUNCHER_NOTIFY_COUNT] = {};

