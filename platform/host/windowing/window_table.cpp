// Window classes and windows: creation, destruction and the table that maps handles to records.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/host/api/gdi.h"
#include "platform/host/api/kernel.h"
#include "platform/host/windowing/presenter_calls.h"
#include "platform/host/windowing/window_state.h"

// Holds the process's window classes, windows and per-thread message queues, and takes a window
// from its class through creation and resizing to destruction. All of it lives in hostWindowing
// behind one recursive lock, so a function that holds the lock can call another here that takes it
// again. The windows map owns the records; everything else holds plain pointers or handles into
// it. Creation and destruction leave their locked blocks before they call a window procedure. That
// procedure may destroy the window, so creation checks the handle again after each message.
HostWindowing hostWindowing;

// Only a to z are folded, so "Main" and "MAIN" give one key while accented letters stay distinct.
// Null gives an empty key, which matches no class because RegisterClassW refuses empty names.
std::u16string HostUpperName(const WCHAR* name) {
    std::u16string upper;
    if (!name) return upper;
    for (const WCHAR* c = name; *c; ++c) upper.push_back(*c < 0x80 && *c >= u'a' && *c <= u'z' ? *c - 32 : *c);
    return upper;
}

// The lock is released on return, so the pointer is good only until the window is erased. A window
// in the middle of its destruction is still found.
HostWindow* HostFindWindow(HWND window) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    auto found = hostWindowing.windows.find(reinterpret_cast<uintptr_t>(window));
    if (found == hostWindowing.windows.end()) return nullptr;
    return found->second.get();
}

// The queue is made on the thread's first call. HostResetWindows empties queues but keeps them, so
// the pointers that windows and callers hold stay valid.
HostMessageQueue* HostQueueOfThisThread() {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    auto& slot = hostWindowing.queues[std::this_thread::get_id()];
    if (!slot) {
        slot = std::make_unique<HostMessageQueue>();
        slot->thread = std::this_thread::get_id();
        slot->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    return slot.get();
}

int HostLoopWakeFd() { return HostQueueOfThisThread()->wakeFd; }

void HostWakeQueue(HostMessageQueue* queue) {
    if (!queue || queue->wakeFd < 0) return;
    // A thread that queues for itself is running: its loop looks at the queue before it waits, and
    // a write would only wake the SDL wait's helper thread for nothing.
    if (queue->thread == std::this_thread::get_id()) return;
    // An eventfd takes eight bytes and adds them to its counter, so several wakes before a read
    // merge into one. The result can be ignored: a full counter is already readable.
    uint64_t one = 1;
    ssize_t written = write(queue->wakeFd, &one, sizeof one);
    (void)written;
}

void HostResetWindows() {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    // The DCs draw on the windows' surfaces, so they go before the records that own the pixels.
    for (auto& [value, window] : hostWindowing.windows) HostDropWindowDCs(window.get());
    hostWindowing.windows.clear();
    hostWindowing.classes.clear();
    for (auto& [thread, queue] : hostWindowing.queues) {
        queue->sent.clear();
        queue->posted.clear();
        queue->input.clear();
        queue->quit = false;
        queue->quitCode = 0;
    }
    hostWindowing.active = hostWindowing.lastActive = nullptr;
    hostWindowing.bars = HostBars{};
    HostMarkScreenDirty();
    hostWindowing.cursor = nullptr;
    hostWindowing.messageBoxes.clear();
}

std::vector<HostWindow*> HostWindowsInZOrder() {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    std::vector<HostWindow*> shown;
    for (auto& [value, window] : hostWindowing.windows) {
        if (window->visible && !window->minimized && !window->destroying) shown.push_back(window.get());
    }
    // Ordinary windows sort below topmost ones whatever their zOrder: an ordinary window with 9
    // comes before a topmost one with 3. Within each group the higher zOrder is nearer the top.
    std::sort(shown.begin(), shown.end(), [](const HostWindow* a, const HostWindow* b) {
        bool topA = (a->exStyle & WS_EX_TOPMOST) != 0, topB = (b->exStyle & WS_EX_TOPMOST) != 0;
        if (topA != topB) return topB;
        return a->zOrder < b->zOrder;
    });
    return shown;
}

namespace {
void (*windowShownListener)() = nullptr;
}  // namespace

// There is one slot: a later listener replaces the earlier one, and null turns the call off.
void HostListenToWindowsShown(void (*listener)()) { windowShownListener = listener; }

void HostTellWindowShown() {
    if (windowShownListener != nullptr) windowShownListener();
}

// Searches from the top window down. Right and bottom edges are outside: a window from 0 to 240
// has x = 239 but not 240. rect is written only on a hit.
HWND HostWindowAt(int x, int y, RECT* rect) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    auto shown = HostWindowsInZOrder();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const RECT& r = (*it)->rect;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        if (rect) *rect = r;
        return (*it)->handle;
    }
    return nullptr;
}

// Unlike IsWindow, this turns false as soon as destruction begins, before WM_DESTROY is handled.
bool HostIsLocalWindow(HWND handle) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HostWindow* window = HostFindWindow(handle);
    return window && !window->destroying;
}

// The counter is not set back by HostResetWindows either, so a stale handle does not come to name
// a newer window.
HWND HostNewHandle() {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HWND handle = reinterpret_cast<HWND>(hostWindowing.nextHandle);
    hostWindowing.nextHandle += 8;  // low bits stay free: callers may pass handle | 1
    return handle;
}

std::vector<HostWindowName> HostListWindows() {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    std::vector<HostWindowName> names;
    for (auto& [value, window] : hostWindowing.windows) {
        if (!window->destroying) names.push_back(HostWindowName{window->handle, window->className, window->title});
    }
    return names;
}

void HostCloseAllWindows() {
    // The loop runs over copied names with the lock free, and posting leaves each close to the
    // window's own message loop.
    for (const HostWindowName& window : HostListWindows()) PostMessageW(window.handle, WM_CLOSE, 0, 0);
}

void HostResizeSurface(HostWindow* window, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A surface without area has null pixels, so it does not take this shortcut and is set up
    // again each time.
    if (window->surface.width == width && window->surface.height == height && window->surface.pixels) return;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    // Keep what overlaps, so that a resize shows no black flash before the next paint.
    int keepW = std::min(width, window->surface.width), keepH = std::min(height, window->surface.height);
    // Rows are copied one by one because their length changes: from 240 wide to 320 wide, row 1
    // moves from offset 240 to offset 320.
    for (int y = 0; y < keepH; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * width], &window->pixels[static_cast<size_t>(y) * window->surface.pitch],
                    sizeof(uint32_t) * keepW);
    }
    // The old buffer ends up in the local vector and is freed on return, so a pointer taken
    // earlier from surface.pixels must not be used after a change of size.
    window->pixels.swap(pixels);
    window->surface.pixels = window->pixels.empty() ? nullptr : window->pixels.data();
    window->surface.width = width;
    window->surface.height = height;
    // The pitch counts pixels, not bytes.
    window->surface.pitch = width;
}

// ---- classes ------------------------------------------------------------------------------------

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc || !*windowClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    std::u16string key = HostUpperName(windowClass->lpszClassName);
    if (hostWindowing.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    hostWindowing.classes[key] = HostWindowClass{windowClass->lpszClassName, windowClass->lpfnWndProc,
                                                 windowClass->hInstance, windowClass->hCursor,
                                                 windowClass->hbrBackground};
    // An atom only has to be non-zero and distinct; the class is always looked up by name.
    return static_cast<ATOM>(0xC000 + (hostWindowing.classes.size() & 0x3FFF));
}

// ---- windows ------------------------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    HostWindow* window;
    if (!(style & WS_CHILD)) HostEndIfWindowsRefused();
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        auto found = hostWindowing.classes.find(HostUpperName(className));
        if (found == hostWindowing.classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        // A default place is the work area, as the device's shell gives a new top-level window.
        RECT work = HostWorkArea();
        // A default x decides y as well, and a default width decides the height: whatever was
        // passed for the second value is ignored.
        if (x == CW_USEDEFAULT) {
            x = work.left;
            y = work.top;
        }
        if (width == CW_USEDEFAULT) {
            width = work.right - work.left;
            height = work.bottom - work.top;
        }
        // A child's place is given relative to its parent, but rect is kept in screen coordinates:
        // 5,5 in a parent at 10,40 becomes 15,45. With a parent not in this table the values stay
        // as they are.
        if (parent && (style & WS_CHILD)) {
            if (HostWindow* owner = HostFindWindow(parent)) {
                x += owner->rect.left;
                y += owner->rect.top;
            }
        }
        auto record = std::make_unique<HostWindow>();
        record->handle = HostNewHandle();
        record->className = found->second.name;
        record->title = windowName ? windowName : u"";
        record->proc = found->second.proc;
        // The record starts hidden even if WS_VISIBLE was asked for; ShowWindow at the end shows
        // it, once WM_CREATE and WM_SIZE have been handled.
        record->style = style & ~WS_VISIBLE;
        record->exStyle = exStyle;
        record->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        // The creating thread owns the window: its queue takes the messages, and DestroyWindow
        // refuses other threads.
        record->queue = HostQueueOfThisThread();
        record->zOrder = hostWindowing.nextOrder++;
        record->background = found->second.background;
        HostResizeSurface(record.get(), record->rect.right - record->rect.left, record->rect.bottom - record->rect.top);
        // Moving the unique_ptr into the map does not move the record, so this pointer stays
        // valid.
        window = record.get();
        hostWindowing.windows.emplace(reinterpret_cast<uintptr_t>(record->handle), std::move(record));
    }
    // Copied now, because after WM_CREATE the record may be gone and only the handle can be
    // checked.
    HWND handle = window->handle;
    CREATESTRUCTW create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                         className, exStyle};
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr;
    // The size comes from the surface, not from the arguments, since the procedure may have
    // resized the window during WM_CREATE.
    SendMessageW(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(window->surface.width, window->surface.height));
    if (!IsWindow(handle)) return nullptr;
    HostAdvertiseWindows();
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    HostWindow* window = HostFindWindow(handle);
    if (!window || window->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (window->queue != HostQueueOfThisThread()) return FALSE;
    bool wasActive;
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        // Set before WM_DESTROY, so that a nested DestroyWindow from the handler fails instead of
        // running the destruction twice.
        window->destroying = true;
        wasActive = hostWindowing.active == handle;
        if (wasActive) hostWindowing.active = nullptr;
        if (hostWindowing.lastActive == handle) hostWindowing.lastActive = nullptr;
        window->visible = false;
        window->timers.clear();
    }
    HostMarkScreenDirty();
    // The record stays in the table during this call, so the handler can still use its handle.
    window->proc(handle, WM_DESTROY, 0, 0);
    std::vector<HostSentMessage> unanswered;
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        HostMessageQueue* queue = window->queue;
        // Purged after WM_DESTROY, so messages the handler itself queued for the window go too.
        auto forWindow = [handle](const MSG& m) { return m.hwnd == handle; };
        queue->posted.erase(std::remove_if(queue->posted.begin(), queue->posted.end(), forWindow), queue->posted.end());
        queue->input.erase(std::remove_if(queue->input.begin(), queue->input.end(), forWindow), queue->input.end());
        for (auto it = queue->sent.begin(); it != queue->sent.end();) {
            if (it->window == handle) {
                // Sent messages are set aside rather than dropped, because their senders expect an
                // answer.
                unanswered.push_back(std::move(*it));
                it = queue->sent.erase(it);
            } else {
                ++it;
            }
        }
        HostDropWindowDCs(window);
        // This frees the record: from here on only the handle may be used, not window.
        hostWindowing.windows.erase(reinterpret_cast<uintptr_t>(handle));
    }
    // Each sender gets 0 in place of a result, and the replies run with this function's lock
    // released.
    for (auto& sent : unanswered) {
        if (sent.reply) sent.reply(0);
    }
    HostAdvertiseWindows();
    if (wasActive) {
        // Activation passes to the highest shown window of this same thread; if it has none, no
        // window is activated here.
        auto shown = HostWindowsInZOrder();
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            if ((*it)->queue == HostQueueOfThisThread()) {
                HostActivate((*it)->handle, false);
                break;
            }
        }
    }
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    if (!handle) return FALSE;
    // Still a window while its WM_DESTROY runs, as on the platform.
    if (HostFindWindow(handle)) return TRUE;
    return HostIsRemoteWindow(handle) ? TRUE : FALSE;
}

// Reads the window's own flag only: being minimized does not matter here, and a window of another
// process gives FALSE.
BOOL IsWindowVisible(HWND handle) {
    HostWindow* window = HostFindWindow(handle);
    return window && window->visible && !window->destroying;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        // Validates, so that a window that does not paint gets no endless WM_PAINT.
        PAINTSTRUCT paint;
        if (BeginPaint(window, &paint)) EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        HostWindow* record = HostFindWindow(window);
        // Returning 0 reports the background as not erased; 1 below reports that the class brush
        // has filled it.
        if (!record || !record->background) return 0;
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The client area is the whole window, so the surface size is the full rectangle to fill.
        RECT client{0, 0, record->surface.width, record->surface.height};
        FillRect(dc, &client, record->background);
        return 1;
    }
    default:
        return 0;
    }
}
