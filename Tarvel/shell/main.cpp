/*
 * Starts the launcher, then pumps its messages until WM_QUIT, whose exit code becomes the
 * process's.
 */
#include "win32.h"

#include "Tarvel/shell/launcher_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
    if (InitInstance(instance, commandLine, showCommand) == nullptr) return EXIT_ALREADY_RUNNING;
    MSG message = {};
    // Zero means WM_QUIT and -1 a failure; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
