// Invalidation and painting: one invalid rectangle per window (the bounding box of everything
// invalidated), painted through WM_PAINT into the window's own surface.
#include <algorithm>

#include "platform/host/api/gdi.h"
#include "platform/host/windowing/window_state.h"

namespace {

// Invalidate gathers changes into a window's single rectangle, which the message loop or
// UpdateWindow turns into WM_PAINT and BeginPaint takes over and clears. Drawing goes through DCs
// on the window's surface, listed with the window from OpenDC to CloseDC. Closing one marks the
// matching part of the screen for presenting, so drawing needs EndPaint or ReleaseDC to be
// reported.
RECT ClientOf(const HostWindow* window) { return RECT{0, 0, window->surface.width, window->surface.height}; }

void Invalidate(HostWindow* window, const RECT* rect, BOOL erase) {
    RECT client = ClientOf(window), area;
    if (rect) {
        if (!IntersectRect(&area, rect, &client)) return;
    } else {
        area = client;
    }
    if (IsRectEmpty(&area)) return;
    // The union also covers what lies between: 0,0 to 10,10 and 50,50 to 60,60 become 0,0 to
    // 60,60.
    if (window->invalid) UnionRect(&window->invalidRect, &window->invalidRect, &area);
    else window->invalidRect = area;
    window->invalid = true;
    // One request to erase holds until the next painting, even if later calls pass FALSE.
    window->erase = window->erase || erase;
}

HDC OpenDC(HostWindow* window) {
    HDC dc = HostCreateSurfaceDC(&window->surface);
    if (dc) window->dcs.push_back(dc);
    return dc;
}

// What a DC drew shows on the screen: its paint area, or (null) the whole window.
bool CloseDC(HostWindow* window, HDC dc, const RECT* drawn) {
    // A DC not listed for this window is refused, so a second release cannot delete it again.
    auto found = std::find(window->dcs.begin(), window->dcs.end(), dc);
    if (found == window->dcs.end()) return false;
    window->dcs.erase(found);
    HostDeleteSurfaceDC(dc);
    RECT area = drawn ? *drawn : ClientOf(window);
    // Client coordinates are shifted by the window's place: a left edge of 10 in a window at 100
    // is 110 on the screen.
    HostMarkScreenAreaDirty(RECT{area.left + window->rect.left, area.top + window->rect.top,
                                 area.right + window->rect.left, area.bottom + window->rect.top});
    return true;
}

}  // namespace

void HostDropWindowDCs(HostWindow* window) {
    for (HDC dc : window->dcs) HostDeleteSurfaceDC(dc);
    window->dcs.clear();
}

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    if (!handle) {
        for (auto& [value, window] : hostWindowing.windows) Invalidate(window.get(), nullptr, erase);
        return TRUE;
    }
    HostWindow* window = HostFindWindow(handle);
    if (!window || window->destroying) return FALSE;
    Invalidate(window, rect, erase);
    // The wake-up lets a waiting loop find the invalid window, as no message is queued for it.
    if (window->invalid) HostWakeQueue(window->queue);
    return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT* rect) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HostWindow* window = HostFindWindow(handle);
    if (!window || window->destroying) return FALSE;
    if (!window->invalid) return TRUE;
    if (!rect) {
        window->invalid = false;
        window->erase = false;
        return TRUE;
    }
    // The invalid area is one rectangle: it shrinks only when a whole side is covered.
    RECT& inv = window->invalidRect;
    RECT overlap;
    if (!IntersectRect(&overlap, rect, &inv)) return TRUE;
    // With 0,0 to 100,100 invalid, validating 0,0 to 100,40 leaves 0,40 to 100,100. A corner such
    // as 0,0 to 50,50, or a band through the middle, changes nothing, because the rest would not
    // be one rectangle.
    if (EqualRect(&overlap, &inv)) {
        window->invalid = false;
        window->erase = false;
    } else if (overlap.left == inv.left && overlap.right == inv.right) {
        if (overlap.top == inv.top) inv.top = overlap.bottom;
        else if (overlap.bottom == inv.bottom) inv.bottom = overlap.top;
    } else if (overlap.top == inv.top && overlap.bottom == inv.bottom) {
        if (overlap.left == inv.left) inv.left = overlap.right;
        else if (overlap.right == inv.right) inv.right = overlap.left;
    }
    return TRUE;
}

BOOL UpdateWindow(HWND handle) {
    HostWindow* window = HostFindWindow(handle);
    if (!window || window->destroying) return FALSE;
    // Calls the procedure directly, ahead of everything queued.
    if (window->invalid && window->visible && !window->minimized) window->proc(handle, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    HostWindow* window = HostFindWindow(handle);
    if (!window || window->destroying) return nullptr;
    HDC dc = OpenDC(window);
    if (!dc) return nullptr;
    RECT area{};
    bool erase;
    {
        // The area is taken and cleared before any drawing, so that an invalidation made while
        // erasing or painting leads to a new WM_PAINT instead of being lost.
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        if (window->invalid) area = window->invalidRect;
        erase = window->erase;
        window->invalid = false;
        window->erase = false;
    }
    // If nothing was invalid the area is empty, and the clip then lets no drawing through.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    paint->hdc = dc;
    paint->rcPaint = area;
    paint->fErase = FALSE;
    // The window procedure is called without the lock. A return of 0 means it did not erase, and
    // fErase passes that task to the painter.
    if (erase && !window->proc(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) paint->fErase = TRUE;
    return dc;
}

// A window being destroyed is accepted here, unlike in BeginPaint, so its DC can still be closed.
BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    HostWindow* window = HostFindWindow(handle);
    if (!window || !paint) return FALSE;
    return CloseDC(window, paint->hdc, &paint->rcPaint) ? TRUE : FALSE;
}

HDC GetDC(HWND handle) {
    // A screen DC belongs to no window's list and has to be released with a null handle too.
    if (!handle) return HostCreateSurfaceDC(HostScreenSurface());
    HostWindow* window = HostFindWindow(handle);
    if (!window || window->destroying) return nullptr;
    return OpenDC(window);
}

int ReleaseDC(HWND handle, HDC dc) {
    if (!dc) return 0;
    if (!handle) {
        HostDeleteSurfaceDC(dc);
        return 1;
    }
    HostWindow* window = HostFindWindow(handle);
    // What was drawn through GetDC is not known, so the whole window is marked.
    return window && CloseDC(window, dc, nullptr) ? 1 : 0;
}
