// The hooks through which the modules above windowing join in (script, ipc): each sets its table
// at start; until then (and in a process without them) each call does nothing. The presenter's
// table is kept with its calls (presenter_calls.cpp).
#include <atomic>

#include "platform/host/windowing/window_state.h"

namespace {

std::atomic<const HostIdleHooks*> idle{nullptr};
std::atomic<const HostRemoteHooks*> remote{nullptr};

}  // namespace

void HostSetIdleHooks(const HostIdleHooks* hooks) { idle = hooks; }
void HostSetRemoteHooks(const HostRemoteHooks* hooks) { remote = hooks; }

// False makes GetMessageW go on to wait; true sends it back to look for messages the idle work may
// have queued.
bool HostRunIdleWork() {
    const HostIdleHooks* hooks = idle;
    return hooks && hooks->run();
}

// With -1 HostIdleTimeout turns to the next timer instead; 0 or more is taken as the wait.
long HostIdleWorkTimeout() {
    const HostIdleHooks* hooks = idle;
    return hooks ? hooks->timeout() : -1;
}

bool HostIsRemoteWindow(HWND window) {
    const HostRemoteHooks* hooks = remote;
    return hooks && hooks->isWindow(window);
}

bool HostPostRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HostRemoteHooks* hooks = remote;
    return hooks && hooks->post(window, message, wParam, lParam);
}

// Without a table result stays unwritten, so the caller initialises it first, as SendMessageW does
// with 0.
bool HostSendRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const HostRemoteHooks* hooks = remote;
    return hooks && hooks->send(window, message, wParam, lParam, result);
}

bool HostForegroundRemote(HWND window) {
    const HostRemoteHooks* hooks = remote;
    return hooks && hooks->foreground(window);
}

HWND HostFindRemoteWindow(LPCWSTR className, LPCWSTR windowName) {
    const HostRemoteHooks* hooks = remote;
    return hooks ? hooks->find(className, windowName) : nullptr;
}

void HostAdvertiseWindows() {
    if (const HostRemoteHooks* hooks = remote) hooks->advertise();
}

void HostAnnounceForeground() {
    if (const HostRemoteHooks* hooks = remote) hooks->announceForeground();
}
