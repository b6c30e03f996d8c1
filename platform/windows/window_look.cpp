// A top-level window that asks for no caption has none, as on the device. Desktop Windows gives
// every overlapped window a caption and a border, which would shrink the client area below the
// screen the program sized itself to.
#define TARVEL_PLATFORM_CALLS
#include "win32.h"

#include "platform/windows/run_setup.h"

namespace {

HHOOK creationHook = NULL;

LRESULT CALLBACK OnWindowCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        const LONG framed = WS_CAPTION | WS_CHILD | WS_POPUP | WS_THICKFRAME | WS_DLGFRAME | WS_BORDER;
        if (create->hInstance == GetModuleHandleW(NULL) && (create->style & framed) == 0) {
            create->style |= WS_POPUP;
            SetWindowLongPtrW(reinterpret_cast<HWND>(wParam), GWL_STYLE, create->style);
        }
    }
    return CallNextHookEx(creationHook, code, wParam, lParam);
}

}  // namespace

void TarvelUseDeviceWindowLook() {
    if (creationHook == NULL) creationHook = SetWindowsHookExW(WH_CBT, OnWindowCreation, NULL, GetCurrentThreadId());
}
