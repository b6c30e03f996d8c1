/*
 * Holds the launcher's process-wide state and derives its display scale.
 */
#include "Tarvel/shell/launcher_app.h"

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
AppSettings* appSettings = nullptr;
HREGNOTIFY launcherNotify[LAUNCHER_NOTIFY_COUNT] = {};

int ComputeDisplayScale(int horizontalResolution, int verticalResolution) {
    int shorter = horizontalResolution < verticalResolution ? horizontalResolution : verticalResolution;
    // MulDiv rounds to nearest: 320 gives 1, 360 gives 2.
    return MulDiv(1, shorter, 240);
}
