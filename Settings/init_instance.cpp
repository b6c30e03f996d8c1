#include "Settings/interaction.h"
#include "Settings/option_model.h"
#include "Settings/settings_app.h"
#include "Settings/settings_view.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"
#include "shared/status/status_bar.h"

// The one settings record of this process; a static record cannot fail to be created.
static AppSettings settingsStorage;

static bool RegisterSettingsClass(HINSTANCE instance) {
    WNDCLASSW windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = SettingsWndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = SETTINGS_CLASS_NAME;
    return RegisterClassW(&windowClass) != 0;
}

HWND SettingsInitInstance(HINSTANCE instance, int showCommand) {
    settingsInstance = instance;
    HWND running = FindWindowW(SETTINGS_CLASS_NAME, nullptr);
    if (running != nullptr) {
        SetForegroundWindow((HWND)((ULONG_PTR)running | 1));
        return nullptr;
    }

    // Every start begins from the records' initial state.
    settingsRecord = nullptr;
    ResetOptionModel();
    ResetSettingsView();
    ResetInteraction();

    if (!RegisterSettingsClass(instance)) return nullptr;
    HWND window = CreateWindowExW(WS_EX_NODRAG, SETTINGS_CLASS_NAME, SETTINGS_TITLE, WS_SYSMENU, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!IsWindow(window)) return nullptr;
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return nullptr;

    displayScale = ScreenDisplayScale(window);

    CreateFontTable();

    settingsRecord = LoadAppSettings(&settingsStorage);
    if (SettingsFullScreen()) RegisterStatusNotifications(window);
    ReadOptions();
    ReadDownloadAddress();
    LayoutSettingsWindow(window);

    ShowWindow(window, showCommand);
    UpdateWindow(window);

    // The launcher takes the new values at its next start.
    HWND launcher = FindWindowW(LAUNCHER_CLASS_NAME, nullptr);
    if (launcher != nullptr) SendMessageW(launcher, WM_CLOSE, 0, 0);
    return window;
}
