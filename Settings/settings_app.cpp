/*
 * Keeps the process-wide instance and settings record, with accessors that work before the record
 * is loaded.
 */
#include "Settings/settings_app.h"

#include "shared/settings/settings_store.h"

HINSTANCE settingsInstance;
AppSettings* settingsRecord;

bool SettingsFullScreen() { return settingsRecord != nullptr && settingsRecord->fullScreen != 0; }

LPCWSTR SettingsSkinPath() { return settingsRecord != nullptr ? settingsRecord->skinPath : TEXT(""); }

int ComputeDisplayScale(int horizontalResolution, int verticalResolution) {
    int shortSide = horizontalResolution < verticalResolution ? horizontalResolution : verticalResolution;
    // MulDiv rounds to the nearest integer: a short side of 320 gives 1, and 360 gives 2.
    return MulDiv(1, shortSide, 240);
}
