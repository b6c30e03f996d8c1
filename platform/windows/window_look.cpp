// Windows of this program behave as on the device:
// - a top-level window that asks for no caption has none. Desktop Windows gives every overlapped
//   window a caption and a border, which would shrink the client area below the screen the program
//   sized itself to;
// - a window is destroyed once. Hiding a window that is being destroyed deactivates it, and a
//   program that ends itself when deactivated calls DestroyWindow again from inside the first call;
//   Wine then recurses until the window is freed without WM_DESTROY (and without the program's
//   PostQuitMessage there).
#define TARVEL_PLATFORM_CALLS
#include "win32.h"

#include <vector>

#include "platform/windows/run_setup.h"

namespace {

HHOOK creationHook = NULL;
std::vector<HWND> beingDestroyed;

// True when this call is the window's first destruction; a nested one is refused.
bool FirstDestruction(HWND window) {
    for (size_t i = 0; i < beingDestroyed.size();) {
        if (!IsWindow(beingDestroyed[i])) beingDestroyed.erase(beingDestroyed.begin() + i);
        else if (beingDestroyed[i] == window) return false;
        else ++i;
    }
    beingDestroyed.push_back(window);
    return true;
}

LRESULT CALLBACK OnWindowCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        const LONG framed = WS_CAPTION | WS_CHILD | WS_POPUP | WS_THICKFRAME | WS_DLGFRAME | WS_BORDER;
        if (create->hInstance == GetModuleHandleW(NULL) && (create->style & framed) == 0) {
            create->style |= WS_POPUP;
            SetWindowLongPtrW(reinterpret_cast<HWND>(wParam), GWL_STYLE, create->style);
        }
    }
    if (code == HCBT_DESTROYWND && !FirstDestruction(reinterpret_cast<HWND>(wParam))) return 1;
    return CallNextHookEx(creationHook, code, wParam, lParam);
}

}  // namespace

void TarvelUseDeviceWindowLook() {
    if (creationHook == NULL) creationHook = SetWindowsHookExW(WH_CBT, OnWindowCreation, NULL, GetCurrentThreadId());
}
