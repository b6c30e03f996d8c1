/*
 * Creates the settings window and dispatches messages until SettingsOnDestroy posts the quit,
 * whose code becomes the exit code.
 */
#include "Settings/settings_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    if (SettingsInitInstance(instance, showCommand) == nullptr) return EXIT_ALREADY_RUNNING;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return (int)message.wParam;
}
