// Our wheel library on Windows: WM_MOUSEWHEEL of the launcher's window becomes its navigation
// wheel. The window is subclassed while the wheel is open; the modes ask for nothing more.
#include "devices/wheel/nav_steps.h"

namespace {

HWND wheelWindow = nullptr;
WNDPROC windowProc = nullptr;
WheelTurns turns;

void Unhook() {
    if (wheelWindow != nullptr && windowProc != nullptr)
        SetWindowLongPtrW(wheelWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc));
    wheelWindow = nullptr;
    windowProc = nullptr;
}

LRESULT CALLBACK WheelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL) {
        PostNavSteps(&turns, window, GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    }
    WNDPROC next = windowProc;
    if (message == WM_NCDESTROY) Unhook();
    return CallWindowProcW(next, window, message, wParam, lParam);
}

}  // namespace

extern "C" {

__declspec(dllexport) DWORD WINAPI HTCNavOpen(HWND window, DWORD) {
    if (wheelWindow != nullptr || !IsWindow(window)) return 0;
    turns = WheelTurns{};
    windowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WheelProc)));
    if (windowProc == nullptr) return 0;
    wheelWindow = window;
    return 1;
}

__declspec(dllexport) DWORD WINAPI HTCNavSetMode(HWND, DWORD) { return 1; }

// The first close ends the subclassing; the launcher closes each mode it set.
__declspec(dllexport) DWORD WINAPI HTCNavClose(DWORD) {
    Unhook();
    return 1;
}

}  // extern "C"
