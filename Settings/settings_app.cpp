#include "Settings/settings_app.h"

#include "shared/settings/settings_store.h"

HINSTANCE settingsInstance;
AppSettings* settingsRecord;

bool SettingsFullScreen() { return settingsRecord != nullptr && settingsRecord->fullScreen != 0; }

LPCWSTR SettingsSkinPath() { return settingsRecord != nullptr ? settingsRecord->skinPath : TEXT(""); }

