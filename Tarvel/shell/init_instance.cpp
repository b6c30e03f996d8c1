#include "Tarvel/shell/launcher_app.h"

#include <new>

#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"
#include "shared/status/status_bar.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/launching.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"

namespace {

// Brings the running copy forward and hands it this command line.
void ForwardToRunningCopy(HWND running, LPCWSTR commandLine) {
    // The low bit asks for the window's owned windows to come forward too.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(running) | 1));
    // The commands are posted, so this copy does not wait for the other one to carry them out.
    HandleCommandLine(running, commandLine);
}

bool RegisterLauncherClass(HINSTANCE instance) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = LauncherWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = LAUNCHER_CLASS_NAME;
    return RegisterClassW(&windowClass) != 0;
}

void RegisterLauncherNotifications(HWND window) {
    RegistryNotifyWindow(HKEY_CURRENT_USER, DIALER_KEY, DIALER_SERVICE_VALUE, window, WM_DIALERSERVICES, 1, nullptr,
                         &launcherNotify[NOTIFY_DIALER_SERVICE]);
    RegistryNotifyWindow(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Active Call Count"), window,
                         WM_CALLCOUNT, 0, nullptr, &launcherNotify[NOTIFY_CALL_COUNT]);
    RegistryGetDWORD(HKEY_LOCAL_MACHINE, START_MENU_KEY, START_MENU_CHANGES, &startMenuChanges);
    startMenuChanges >>= CATEGORY_COUNT;
    RegistryNotifyWindow(HKEY_LOCAL_MACHINE, START_MENU_KEY, START_MENU_CHANGES, window, WM_STARTMENUCHANGE, 0, nullptr,
                         &launcherNotify[NOTIFY_START_MENU]);
}

}  // namespace

HWND InitInstance(HINSTANCE instance, LPWSTR commandLine, int showCommand) {
    appInstance = instance;

    HWND running = FindWindowW(LAUNCHER_CLASS_NAME, nullptr);
    if (running != nullptr) {
        ForwardToRunningCopy(running, commandLine);
        return nullptr;
    }

    if (!RegisterLauncherClass(instance)) return nullptr;
    HWND window = CreateWindowExW(WS_EX_NODRAG, LAUNCHER_CLASS_NAME, LAUNCHER_TITLE, WS_SYSMENU, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!IsWindow(window)) return nullptr;
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return nullptr;
    mainWindow = window;

    displayScale = ScreenDisplayScale(window);

    ReadServiceTitle();
    dialerPresent = ReadDialerPresent() ? 1 : 0;
    RegisterLauncherNotifications(window);

    CreateFontTable();

    // The launcher cannot run without its settings: end as a copy that could not start.
    AppSettings* settings = new (std::nothrow) AppSettings;
    if (settings == nullptr) {
        DestroyWindow(window);
        return nullptr;
    }
    appSettings = LoadAppSettings(settings);
    ReadIndexLettersOption();

    if (appSettings->fullScreen) RegisterStatusNotifications(window);
    OpenNavWheel(window);
    OpenTiltSensor(window);
    BuildScreen(window);

    PostMessageW(window, WM_COMMAND, CMD_OPEN_CATEGORY, CATEGORY_APPLICATIONS);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    // Queued behind the first page, so a category named here replaces it.
    HandleCommandLine(window, commandLine);
    return window;
}
