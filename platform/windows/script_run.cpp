// Scripted runs on Windows (TARVEL_SCRIPT), with the host layer's rules: each step runs when the
// program has handled everything the previous one caused; the clock is virtual and moves only with
// wait and sleep, and the program's timers run on it; input arrives as the window messages the
// stylus and keys make. Without a script every call here is the platform's own.
#define TARVEL_PLATFORM_CALLS
#include "win32.h"

#include <cstdio>
#include <vector>

#include "platform/common/script_parse.h"
#include "platform/common/script_steps.h"
#include "platform/windows/run_setup.h"

namespace {

const DWORD VIRTUAL_START = 1000;
const UINT SHORTEST_PERIOD = 10;

struct VirtualTimer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    DWORD due;
    unsigned order;
};

struct ScriptRun {
    bool loaded = false;
    ScriptSteps run;
    DWORD thread = 0;
    DWORD clock = VIRTUAL_START;
    std::vector<VirtualTimer> timers;
    unsigned nextOrder = 0;
    std::vector<MSG> input;  // injected, not yet handed out
    HWND pressed = NULL;     // the window the stylus went down on
    POINT stylus = {0, 0};
};

ScriptRun script;

LONG TicksUntil(DWORD due, DWORD now) { return static_cast<LONG>(due - now); }

bool IsScriptThread() { return script.loaded && script.thread == GetCurrentThreadId(); }

std::wstring Widen(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, NULL, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], n);
    return out;
}

// Before the program's own code: the device folder, then the script, refused whole on a bad line.
struct StartUp {
    StartUp() {
        TarvelSetUpDevice();
        TarvelUseDeviceWindowLook();
        std::wstring named = TarvelEnvironment(L"TARVEL_SCRIPT");
        if (named.empty()) return;
        std::wstring path = TarvelHostPath(named);
        std::string error;
        if (!ParseScriptFile(TarvelUtf8(path), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                             &script.run.steps, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::fflush(stderr);
            ExitProcess(2);
        }
        script.loaded = true;
        script.run.path = TarvelUtf8(path);
    }
};

StartUp startUp;

// ---- the program's windows ----------------------------------------------------------------------

BOOL CALLBACK CollectWindows(HWND window, LPARAM list) {
    if (TarvelIsOurWindow(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Top first.
std::vector<HWND> OurWindows() {
    std::vector<HWND> windows;
    EnumWindows(CollectWindows, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND WindowAtPoint(int x, int y) {
    for (HWND window : OurWindows()) {
        RECT rect = {};
        GetWindowRect(window, &rect);
        if (IsWindowVisible(window) && !IsIconic(window) && x >= rect.left && x < rect.right && y >= rect.top &&
            y < rect.bottom) {
            return window;
        }
    }
    return NULL;
}

LPARAM ClientPoint(HWND window, int x, int y) {
    POINT point = {x, y};
    ScreenToClient(window, &point);
    return MAKELPARAM(point.x, point.y);
}

void Inject(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    script.input.push_back(msg);
}

void Stylus(ScriptVerb action, int x, int y) {
    if (action == ScriptVerb::Down) {
        if (script.pressed != NULL) return;
        HWND window = WindowAtPoint(x, y);
        if (window == NULL) return;
        script.pressed = window;
        // A tap on a window behind brings it forward first, as on the device.
        if (GetActiveWindow() != window) SetActiveWindow(window);
        Inject(window, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(window, x, y));
        return;
    }
    // A stylus does not hover: moves count only while it is pressed.
    if (script.pressed == NULL || !IsWindow(script.pressed)) {
        script.pressed = NULL;
        return;
    }
    HWND window = script.pressed;
    if (action == ScriptVerb::Move) {
        Inject(window, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(window, x, y));
    } else {
        script.pressed = NULL;
        Inject(window, WM_LBUTTONUP, 0, ClientPoint(window, x, y));
    }
}

// Where keys and typed text go.
HWND KeyTarget() {
    HWND target = GetFocus();
    if (target == NULL) target = GetActiveWindow();
    if (target == NULL || !TarvelIsOurWindow(target)) {
        std::vector<HWND> windows = OurWindows();
        target = windows.empty() ? NULL : windows.front();
    }
    return target;
}

void Key(unsigned key, bool repeat) {
    HWND target = KeyTarget();
    if (target == NULL) return;
    // Repeat count 1; bit 30 is the key's previous state, bit 31 the transition.
    Inject(target, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (repeat ? 1UL << 30 : 0)));
    Inject(target, WM_KEYUP, key, static_cast<LPARAM>(static_cast<DWORD>(1 | (1UL << 30) | (1UL << 31))));
}

// One WM_CHAR per UTF-16 unit, as the keyboard layout's characters arrive; control characters
// come from keys.
void Type(const std::string& utf8) {
    HWND target = KeyTarget();
    if (target == NULL) return;
    for (wchar_t unit : Widen(utf8)) {
        if (unit < 0x20 || unit == 0x7F) continue;
        Inject(target, WM_CHAR, unit, 1);
    }
}

// The window under the point gets it, in screen coordinates.
void Wheel(int x, int y, int delta) {
    HWND window = WindowAtPoint(x, y);
    if (window == NULL) return;
    Inject(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(delta))), MAKELPARAM(x, y));
}

void CloseWindows() {
    for (HWND window : OurWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
}

bool Capture(const std::string& path) { return TarvelCaptureScreen(TarvelHostPath(Widen(path))); }

void Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    ExitProcess(1);
}

}  // namespace

bool TarvelIsOurWindow(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() &&
           GetClassLongPtrW(window, GCLP_HMODULE) == reinterpret_cast<ULONG_PTR>(GetModuleHandleW(NULL));
}

namespace {

// ---- virtual timers -----------------------------------------------------------------------------

VirtualTimer* EarliestTimer() {
    VirtualTimer* best = NULL;
    for (VirtualTimer& timer : script.timers) {
        if (best == NULL || TicksUntil(timer.due, best->due) < 0 ||
            (timer.due == best->due && timer.order < best->order)) {
            best = &timer;
        }
    }
    return best;
}

void DropTimersOfGoneWindows() {
    for (size_t i = 0; i < script.timers.size();) {
        if (!IsWindow(script.timers[i].window)) script.timers.erase(script.timers.begin() + i);
        else ++i;
    }
}

// Milliseconds to the next timer, or -1 without one.
LONG TimeToNextTimer() {
    DropTimersOfGoneWindows();
    VirtualTimer* timer = EarliestTimer();
    if (timer == NULL) return -1;
    LONG left = TicksUntil(timer->due, script.clock);
    return left > 0 ? left : 0;
}

bool TakeDueTimer(MSG* msg) {
    DropTimersOfGoneWindows();
    VirtualTimer* timer = EarliestTimer();
    if (timer == NULL || TicksUntil(timer->due, script.clock) > 0) return false;
    *msg = MSG{};
    msg->hwnd = timer->window;
    msg->message = WM_TIMER;
    msg->wParam = timer->id;
    // The next period counts from now, as a late timer on the platform does not catch up.
    timer->due = script.clock + timer->elapse;
    return true;
}

// ---- the step machine's calls -------------------------------------------------------------------

int64_t RealNow() { return static_cast<int64_t>(::GetTickCount64()); }

void AdvanceClock(uint32_t ms) { script.clock += ms; }

const ScriptCalls WINDOWS_CALLS = {RealNow, TimeToNextTimer, AdvanceClock, Stylus, Key, Capture, CloseWindows, Fail, Wheel,
                                   Type};

DWORD IdleTimeout() {
    long timeout = ScriptIdleTimeout(script.run, WINDOWS_CALLS);
    return timeout < 0 ? INFINITE : static_cast<DWORD>(timeout);
}

void Stamp(MSG* msg) {
    msg->time = script.clock;
    msg->pt = script.stylus;
}

}  // namespace

DWORD TarvelGetTickCount(void) { return script.loaded ? script.clock : ::GetTickCount(); }

UINT_PTR TarvelSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
    if (!script.loaded || window == NULL || timerProc != NULL) return ::SetTimer(window, id, elapse, timerProc);
    if (!IsWindow(window) || GetWindowThreadProcessId(window, NULL) != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (elapse < SHORTEST_PERIOD) elapse = SHORTEST_PERIOD;
    DWORD due = script.clock + elapse;
    for (VirtualTimer& timer : script.timers) {
        if (timer.window == window && timer.id == id) {
            timer.elapse = elapse;
            timer.due = due;
            return id ? id : 1;
        }
    }
    script.timers.push_back(VirtualTimer{window, id, elapse, due, script.nextOrder++});
    return id ? id : 1;
}

BOOL TarvelKillTimer(HWND window, UINT_PTR id) {
    if (!script.loaded || window == NULL) return ::KillTimer(window, id);
    for (size_t i = 0; i < script.timers.size(); ++i) {
        if (script.timers[i].window == window && script.timers[i].id == id) {
            script.timers.erase(script.timers.begin() + i);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The platform's order: sent, posted, input, then WM_PAINT, then WM_TIMER; the script's step only
// when none of these waits.
BOOL TarvelGetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (script.loaded && script.thread == 0) script.thread = GetCurrentThreadId();
    if (!IsScriptThread() || window != NULL || filterMin != 0 || filterMax != 0) {
        return ::GetMessageW(msg, window, filterMin, filterMax);
    }
    for (;;) {
        if (PeekMessageW(msg, NULL, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE)) {
            if (msg->message != WM_TIMER) Stamp(msg);
            return msg->message != WM_QUIT;
        }
        // The display's own pointer and keyboard are not the script's.
        MSG ignored;
        while (PeekMessageW(&ignored, NULL, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
        }
        if (!script.input.empty()) {
            *msg = script.input.front();
            script.input.erase(script.input.begin());
            if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST && IsWindow(msg->hwnd)) {
                POINT point = {static_cast<SHORT>(LOWORD(msg->lParam)), static_cast<SHORT>(HIWORD(msg->lParam))};
                ClientToScreen(msg->hwnd, &point);
                script.stylus = point;
            }
            Stamp(msg);
            if (!IsWindow(msg->hwnd)) continue;
            return TRUE;
        }
        if (PeekMessageW(msg, NULL, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
            Stamp(msg);
            return TRUE;
        }
        if (TakeDueTimer(msg)) {
            Stamp(msg);
            return TRUE;
        }
        if (RunScriptIdleWork(&script.run, WINDOWS_CALLS)) continue;
        MsgWaitForMultipleObjectsEx(0, NULL, IdleTimeout(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
