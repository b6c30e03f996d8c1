// Where windows are and which one is active: ShowWindow, MoveWindow, activation and focus, the
// screen metrics and work area, the host bars' state (SHFullScreen), cursors and message boxes.
#include <algorithm>
#include <cstdio>

#include "platform/host/api/user.h"
#include "platform/common/ce_extras.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/utf.h"
#include "platform/host/testing.h"
#include "platform/host/windowing/presenter_calls.h"
#include "platform/host/windowing/window_state.h"

namespace {

// Moves, shows, hides and activates this thread's windows, and tells their procs of it by sent
// messages. A call looks up the window's record, changes it, then sends; a handler may destroy
// windows or activate others, so the handle is often checked again before the next step.
// Activation runs through HostActivate and HostDeactivateForOtherProgram, which keep the active
// window and the last active one in hostWindowing. Finding a window or bringing it to the
// foreground passes to the remote hooks when this process has no match.
bool OursOnThisThread(HostWindow* window) {
    return window && !window->destroying && window->queue == HostQueueOfThisThread();
}

void RaiseToTop(HostWindow* window) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    // The counter only grows, so the window raised last has the highest value and no other window
    // needs renumbering.
    window->zOrder = hostWindowing.nextOrder++;
    HostMarkScreenDirty();
}

void StepAsideWhenNothingShows() {
    if (HostWindowsInZOrder().empty()) HostPresenterMinimize();
}

}  // namespace

int HostBarHeight() { return 26 * HostDisplayUnit(); }

RECT HostWorkArea() {
    RECT area{0, 0, HostScreenWidth(), HostScreenHeight()};
    // The menu bar at the bottom belongs to the shell's own windows; it shows with the task bar.
    if (hostWindowing.bars.taskBar) {
        area.top += HostBarHeight();
        area.bottom -= HostBarHeight();
    }
    return area;
}

void HostResizeScreen(int width, int height) {
    // Both old rectangles are read before the size is set, as HostWorkArea works from the current
    // screen size.
    RECT oldScreen{0, 0, HostScreenWidth(), HostScreenHeight()};
    RECT oldWork = HostWorkArea();
    HostSetScreenSize(width, height);
    HostMarkScreenDirty();
    RECT newScreen{0, 0, width, height};
    RECT newWork = HostWorkArea();
    std::vector<HWND> filling;
    std::vector<RECT> places;
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        for (auto& [value, window] : hostWindowing.windows) {
            // Only top-level windows of this thread are taken, since MoveWindow refuses those of
            // another thread.
            if (window->destroying || (window->style & WS_CHILD) || !OursOnThisThread(window.get())) continue;
            // A window follows the new size only if it filled the old screen or work area exactly.
            // With the task bar hidden the two are equal, and either choice gives the same place.
            if (EqualRect(&window->rect, &oldScreen)) places.push_back(newScreen);
            else if (EqualRect(&window->rect, &oldWork)) places.push_back(newWork);
            else continue;
            filling.push_back(window->handle);
        }
    }
    // The moves wait until the walk is over and the lock released: a WM_SIZE handler may create or
    // destroy windows and so change the table. Handles are kept, not records, so MoveWindow just
    // returns FALSE for a window that has gone meanwhile.
    for (size_t i = 0; i < filling.size(); ++i) {
        const RECT& r = places[i];
        MoveWindow(filling[i], r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void HostActivate(HWND handle, bool byOtherProcess) {
    HWND previous;
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        previous = hostWindowing.active;
        // Activating the active window again sends nothing and does not raise it.
        if (previous == handle) return;
        // The state changes before the messages go out, so a handler that asks GetForegroundWindow
        // sees the new window.
        hostWindowing.active = handle;
        if (handle) {
            // Not cleared when activation is lost, so HostFocusWindow and HostRegainWindows can
            // still find the window to return to.
            hostWindowing.lastActive = handle;
        }
    }
    // Within one program the other window is named; a switch between programs names none.
    if (previous && IsWindow(previous)) {
        SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, byOtherProcess ? 0 : reinterpret_cast<LPARAM>(handle));
    }
    // The previous window's handler may have destroyed this window or activated another. In that
    // case the later activation stands, and this one neither raises nor announces anything.
    if (handle && IsWindow(handle) && hostWindowing.active == handle) {
        if (HostWindow* window = HostFindWindow(handle)) RaiseToTop(window);
        SendMessageW(handle, WM_ACTIVATE, WA_ACTIVE, byOtherProcess ? 0 : reinterpret_cast<LPARAM>(previous));
        HostAnnounceForeground();
    }
}

// Leaves lastActive alone, and sends 0 as the other window because the one taking over is not of
// this program.
void HostDeactivateForOtherProgram() {
    HWND previous;
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        previous = hostWindowing.active;
        if (!previous) return;
        hostWindowing.active = nullptr;
    }
    if (IsWindow(previous)) SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, 0);
}

// Returns whether the window was visible before, not whether the call succeeded; FALSE also covers
// a window that is not this thread's.
BOOL ShowWindow(HWND handle, int command) {
    HostWindow* window = HostFindWindow(handle);
    if (!OursOnThisThread(window)) return FALSE;
    BOOL wasVisible = window->visible ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        if (!window->visible) return wasVisible;
        window->visible = false;
        HostMarkScreenDirty();
        SendMessageW(handle, WM_SHOWWINDOW, FALSE, 0);
        // The handler of WM_SHOWWINDOW may have moved activation already; a successor is sought
        // only if the hidden window is still the active one.
        if (hostWindowing.active == handle) {
            HWND next = nullptr;
            auto shown = HostWindowsInZOrder();
            // Walks from the top of the stack down, so the window just beneath takes over. The
            // hidden one is already marked invisible, and another thread's windows are passed
            // over.
            for (auto it = shown.rbegin(); it != shown.rend() && !next; ++it) {
                if (OursOnThisThread(*it)) next = (*it)->handle;
            }
            if (next) HostActivate(next, false);
            else HostDeactivateForOtherProgram();
        }
        StepAsideWhenNothingShows();
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        // A hidden window becomes visible even when it is to be minimized, so WM_SHOWWINDOW comes
        // before WM_SIZE.
        if (!window->visible) {
            window->visible = true;
            SendMessageW(handle, WM_SHOWWINDOW, TRUE, 0);
        }
        if (!window->minimized) {
            window->minimized = true;
            HostMarkScreenDirty();
            SendMessageW(handle, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        // The user goes to the device's start screen: another program, as far as we know.
        if (IsWindow(handle) && hostWindowing.active == handle) HostDeactivateForOtherProgram();
        StepAsideWhenNothingShows();
        return wasVisible;
    case SW_SHOWNOACTIVATE:
    case SW_SHOW:
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWMAXIMIZED:
    default:
        if (!window->visible) {
            window->visible = true;
            // The whole client area is marked invalid before the handler runs, so a WM_PAINT
            // follows from the message loop.
            InvalidateRect(handle, nullptr, TRUE);
            HostMarkScreenDirty();
            SendMessageW(handle, WM_SHOWWINDOW, TRUE, 0);
        }
        // The handle is tested first: the handler of WM_SHOWWINDOW may have destroyed the window,
        // and its record may then not be read.
        if (IsWindow(handle) && window->minimized) {
            window->minimized = false;
            InvalidateRect(handle, nullptr, TRUE);
            HostMarkScreenDirty();
            // Minimizing leaves the surface as it was, so its size is the one to report on the way
            // back.
            SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->surface.width, window->surface.height));
        }
        if (!IsWindow(handle)) return wasVisible;
        HostTellWindowShown();
        HostPresenterRaise();
        // SW_SHOWNOACTIVATE still brings the window to the top, but the active window stays as it
        // is and no WM_ACTIVATE is sent.
        if (command != SW_SHOWNOACTIVATE) HostActivate(handle, false);
        else RaiseToTop(window);
        return wasVisible;
    }
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    HostWindow* window = HostFindWindow(handle);
    if (!OursOnThisThread(window)) return FALSE;
    // A negative size becomes 0, so the right and bottom edges never lie before the left and top
    // ones.
    width = std::max(width, 0);
    height = std::max(height, 0);
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        window->rect = RECT{x, y, x + width, y + height};
        // The surface changes together with the rectangle, under one lock, because GetClientRect
        // answers from the surface and GetWindowRect from the rectangle.
        HostResizeSurface(window, width, height);
        // The invalid area may not reach past the new client area.
        if (window->invalid) {
            // An invalid area of 240 by 320 in a window cut to 100 by 50 shrinks to 100 by 50. One
            // lying wholly outside leaves nothing to paint, and the flag is dropped.
            RECT client{0, 0, width, height};
            if (!IntersectRect(&window->invalidRect, &window->invalidRect, &client)) window->invalid = false;
        }
        HostMarkScreenDirty();
    }
    // Sent after the lock is released, and also when only the position changed.
    SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (repaint && IsWindow(handle)) InvalidateRect(handle, nullptr, TRUE);
    return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
    HostWindow* window = HostFindWindow(handle);
    if (!window || !rect) return FALSE;
    *rect = RECT{0, 0, window->surface.width, window->surface.height};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
    HostWindow* window = HostFindWindow(handle);
    if (!window || !rect) return FALSE;
    *rect = window->rect;
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return HostScreenWidth();
    case SM_CYSCREEN:
        return HostScreenHeight();
    default:
        return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT winIni) {
    if (action != SPI_GETWORKAREA || !data) return FALSE;
    *static_cast<RECT*>(data) = HostWorkArea();
    return TRUE;
}

// Null while another program is in front, as deactivation clears it.
HWND GetForegroundWindow() { return hostWindowing.active; }

BOOL SetForegroundWindow(HWND handle) {
    // Callers may set the lowest bit (which on the device also raises owned windows).
    handle = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(handle) & ~static_cast<uintptr_t>(1));
    HostWindow* window = HostFindWindow(handle);
    if (!window) {
        // This program's window is deactivated only after the other side has agreed; on a refusal
        // it stays active.
        if (!HostForegroundRemote(handle)) return FALSE;
        HostDeactivateForOtherProgram();
        return TRUE;
    }
    if (!OursOnThisThread(window)) return FALSE;
    // Restoring already activates the window, so the HostActivate further down then finds it
    // active and does nothing.
    if (window->minimized) ShowWindow(handle, SW_RESTORE);
    if (!IsWindow(handle)) return FALSE;
    HostPresenterRaise();
    HostActivate(handle, false);
    return TRUE;
}

HWND HostFocusWindow() {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HWND last = hostWindowing.lastActive;
    // Prefers the last active window as long as it exists, so there is an answer even while no
    // window is active.
    return last && HostFindWindow(last) ? last : hostWindowing.active;
}

void HostBringForward(HWND handle) {
    HostWindow* window = HostFindWindow(handle);
    if (!window || window->destroying) return;
    if (window->minimized) ShowWindow(handle, SW_RESTORE);
    HostPresenterRaise();
    // Unlike SetForegroundWindow it passes true, so that WM_ACTIVATE names no other window.
    HostActivate(handle, true);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::u16string wantClass = HostUpperName(className);
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        for (auto& [value, window] : hostWindowing.windows) {
            if (window->destroying) continue;
            // Class names are compared through HostUpperName, titles exactly as they are. A null
            // class or title matches every window.
            if (className && HostUpperName(window->className.c_str()) != wantClass) continue;
            if (windowName && window->title != windowName) continue;
            return window->handle;
        }
    }
    // Asked only when no window here matches, and with the lock already released.
    return HostFindRemoteWindow(className, windowName);
}

BOOL SHFullScreen(HWND window, DWORD state) {
    HostBars& bars = hostWindowing.bars;
    // A bar named by neither flag keeps its state; if both flags of a pair are given, hiding wins
    // because it is tested last. The task bar's state changes what HostWorkArea returns, but no
    // window is moved here.
    if (state & SHFS_SHOWTASKBAR) bars.taskBar = true;
    if (state & SHFS_HIDETASKBAR) bars.taskBar = false;
    if (state & SHFS_SHOWSIPBUTTON) bars.sipButton = true;
    if (state & SHFS_HIDESIPBUTTON) bars.sipButton = false;
    if (state & SHFS_SHOWSTARTICON) bars.startIcon = true;
    if (state & SHFS_HIDESTARTICON) bars.startIcon = false;
    HostMarkScreenDirty();
    return TRUE;
}

// ---- cursors and message boxes ------------------------------------------------------------------

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName) {
    // The name is a resource number carried in a pointer, so it is compared as a number and not
    // read as text.
    uintptr_t id = reinterpret_cast<uintptr_t>(cursorName);
    if (id != reinterpret_cast<uintptr_t>(IDC_ARROW) && id != reinterpret_cast<uintptr_t>(IDC_WAIT)) return nullptr;
    // The system cursors are known by their resource numbers; the handle is the number itself.
    return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = hostWindowing.cursor;
    hostWindowing.cursor = cursor;
    HostPresenterSetCursor(cursor);
    return previous;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    std::string textUtf8 = HostToUtf8(text ? text : u"");
    std::string captionUtf8 = HostToUtf8(caption ? caption : u"Error");
    hostWindowing.messageBoxes.push_back(text ? text : u"");
    std::fprintf(stderr, "%s: %s\n", captionUtf8.c_str(), textUtf8.c_str());
    // Set for as long as the presenter shows the box, so that HostRegainWindows does not activate
    // a window meanwhile.
    hostWindowing.inMessageBox = true;
    HostPresenterMessageBox(captionUtf8, textUtf8);
    hostWindowing.inMessageBox = false;
    return IDOK;
}

std::u16string HostMessageBoxText(size_t index) {
    return index < hostWindowing.messageBoxes.size() ? hostWindowing.messageBoxes[index] : std::u16string();
}

size_t HostMessageBoxCount() { return hostWindowing.messageBoxes.size(); }

// ---- for the presenters -------------------------------------------------------------------------

void HostRegainWindows() {
    HWND last;
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        // With a window active there is nothing to regain, so a repeated call has no effect.
        if (hostWindowing.active || hostWindowing.inMessageBox) return;
        last = hostWindowing.lastActive;
    }
    HostWindow* window = HostFindWindow(last);
    if (!window) {
        auto shown = HostWindowsInZOrder();
        if (shown.empty()) return;
        // With the last active window gone, the topmost shown window takes its place.
        window = shown.back();
    }
    // A minimized window needs the restore, which activates it as well; activating alone would
    // leave it minimized.
    if (window->minimized) ShowWindow(window->handle, SW_RESTORE);
    else HostActivate(window->handle, true);
}

bool HostAnyWindowShown() { return !HostWindowsInZOrder().empty(); }

std::u16string HostActiveWindowTitle() {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HostWindow* window = HostFindWindow(hostWindowing.active);
    return window ? window->title : std::u16string();
}

HCURSOR HostCurrentCursor() { return hostWindowing.cursor; }

bool HostInMessageBox() { return hostWindowing.inMessageBox; }
