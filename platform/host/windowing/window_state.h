// The windowing module's own records: classes, windows, per-thread queues and the host bars. Only
// the files of this folder include this header; other modules use internal/windowing.h.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/api/types.h"
#include "platform/host/api/user.h"
#include "platform/host/internal/png_write.h"
#include "platform/host/internal/windowing.h"
#include "platform/host/internal/surface.h"

struct HostWindowClass {
    std::u16string name;
    WNDPROC proc;
    HINSTANCE instance;
    HCURSOR cursor;
    HBRUSH background;
};

struct HostTimer {
    UINT_PTR id;
    UINT elapse;
    uint32_t due;  // tick count at which it is next due
    uint64_t order;
};

// A message sent from another thread or process: dispatched inside the receiver's GetMessageW
// before anything posted, and answered through reply.
struct HostSentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::function<void(LRESULT)> reply;
};

struct HostMessageQueue {
    std::thread::id thread;
    std::deque<HostSentMessage> sent;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int quitCode = 0;
    int wakeFd = -1;  // an eventfd written whenever something is queued from elsewhere
};

struct HostWindow {
    HWND handle;
    std::u16string className;
    std::u16string title;
    WNDPROC proc;
    DWORD style;
    DWORD exStyle;
    RECT rect;  // on the screen; the client area is the whole window
    bool visible = false;
    bool minimized = false;
    bool destroying = false;
    bool invalid = false;
    bool erase = false;
    RECT invalidRect{};
    HostSurface surface{};
    std::vector<uint32_t> pixels;
    std::vector<HostTimer> timers;
    HostMessageQueue* queue;
    uint64_t zOrder = 0;
    HBRUSH background;
    std::vector<HDC> dcs;  // from GetDC and BeginPaint, deleted with the window
};

struct HostBars {
    bool taskBar = true;
    bool sipButton = true;
    bool startIcon = true;
};

// The process-wide record of the windowing module.
struct HostWindowing {
    std::recursive_mutex lock;
    std::map<std::u16string, HostWindowClass> classes;  // by upper-cased name
    std::map<uintptr_t, std::unique_ptr<HostWindow>> windows;
    std::map<std::thread::id, std::unique_ptr<HostMessageQueue>> queues;
    uintptr_t nextHandle = 0x2000000;
    uint64_t nextOrder = 1;
    HWND active = nullptr;
    HWND lastActive = nullptr;
    HostBars bars;
    HCURSOR cursor = nullptr;
    bool inMessageBox = false;
    std::vector<std::u16string> messageBoxes;
};

// Defined in window_table.cpp; no other module reaches it (a test reads the objects' symbols).
extern HostWindowing hostWindowing;

// What other modules use is in internal/windowing.h; these are for this folder's files.
// ---- windows (window_table.cpp) -----------------------------------------------------------------
HostWindow* HostFindWindow(HWND window);
HostMessageQueue* HostQueueOfThisThread();
std::u16string HostUpperName(const WCHAR* name);
void HostWakeQueue(HostMessageQueue* queue);
// Tells the listener of HostListenToWindowsShown (placement.cpp, when a window shows).
void HostTellWindowShown();
// Top-level windows that are shown and not minimized, bottom first.
std::vector<HostWindow*> HostWindowsInZOrder();
void HostResizeSurface(HostWindow* window, int width, int height);

// ---- queue (message_queue.cpp) -----------------------------------------------------------------
// Dispatches sent messages, then takes the next ready message for this thread in Windows' order.
// False when nothing is ready (the caller waits); *quit set when WM_QUIT is the answer.
bool HostNextMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool timers = true);
// The earliest timer of this thread: milliseconds until it is due (0 when due), -1 for none.
long HostTimeToNextTimer(HostMessageQueue* queue);
// Fires the earliest due timer of this thread (dispatches its WM_TIMER). False when none is due.
bool HostFireDueTimer(HostMessageQueue* queue);
bool HostDispatchSent(HostMessageQueue* queue);
void HostQueueSent(HostWindow* window, HostSentMessage sent);

// ---- placement and activation (placement.cpp) --------------------------------------------------
RECT HostWorkArea();
int HostBarHeight();

// ---- screen (screen.cpp) -----------------------------------------------------------------------
HostSurface* HostScreenSurface();
// Deletes the DCs still open on a window's surface (it is going away or being reallocated).
void HostDropWindowDCs(HostWindow* window);

// ---- the hooks of the modules above (hooks.cpp) ------------------------------------------------
// The idle work of a loop with nothing ready (the script); see HostIdleHooks.
bool HostRunIdleWork();
long HostIdleWorkTimeout();
// Windows of other processes; each fails without the ipc module's hooks.
bool HostIsRemoteWindow(HWND window);
bool HostPostRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool HostSendRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
bool HostForegroundRemote(HWND window);
HWND HostFindRemoteWindow(LPCWSTR className, LPCWSTR windowName);
void HostAdvertiseWindows();
void HostAnnounceForeground();
