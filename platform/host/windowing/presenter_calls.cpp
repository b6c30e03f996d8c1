// The presenter's table as the presenters module set it, and the calls through it.
#include "platform/host/windowing/presenter_calls.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<const HostPresenter*> current{nullptr};
std::string refusal;

// The presenter once the display opened at start is there; null when there is none.
const HostPresenter* Ready() {
    HostAwaitDisplay();
    return current.load();
}

}  // namespace

void HostSetPresenter(const HostPresenter* presenter) { current = presenter; }

void HostPresenterFallBack() { current = nullptr; }

void HostRefuseWindows(const std::string& message) { refusal = message; }

void HostEndIfWindowsRefused() {
    // A window needs the screen's size: where only the display can tell it, the window waits for
    // the display anyway, and then knows whether it is refused. Otherwise that comes later.
    HostScreenWidth();
    if (refusal.empty()) return;
    std::fprintf(stderr, "%s\n", refusal.c_str());
    std::exit(1);
}

HostDisplayKind HostPresenterOpenDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why) {
    const HostPresenter* presenter = current.load();
    if (presenter && presenter->openDisplay) return presenter->openDisplay(askedWidth, askedHeight, choice, why);
    bool asked = askedWidth > 0 && askedHeight > 0;
    *choice = HostScreenChoice{asked ? askedWidth : HOST_DEVICE_WIDTH, asked ? askedHeight : HOST_DEVICE_HEIGHT, 1,
                               false, false};
    *why = "headless";
    return HostDisplayKind::None;
}

void HostPresenterLeaveThread() {
    const HostPresenter* presenter = current.load();
    if (presenter && presenter->leaveThread) presenter->leaveThread();
}

void HostPresent() {
    const HostPresenter* presenter = Ready();
    if (presenter && presenter->present) presenter->present();
}

void HostPumpPresenterEvents() {
    const HostPresenter* presenter = Ready();
    if (presenter && presenter->pumpEvents) presenter->pumpEvents();
}

bool HostPresenterWait(long timeoutMs) {
    const HostPresenter* presenter = Ready();
    return presenter && presenter->wait && presenter->wait(timeoutMs);
}

bool HostPresenterActive() {
    const HostPresenter* presenter = Ready();
    return presenter && presenter->active && presenter->active();
}

void HostClosePresenter() {
    const HostPresenter* presenter = Ready();
    if (presenter && presenter->close) presenter->close();
}

void HostPresenterSetCursor(HCURSOR cursor) {
    const HostPresenter* presenter = Ready();
    if (presenter && presenter->setCursor) presenter->setCursor(cursor);
}

bool HostPresenterMessageBox(const std::string& caption, const std::string& text) {
    const HostPresenter* presenter = Ready();
    return presenter && presenter->messageBox && presenter->messageBox(caption, text);
}

void HostPresenterMinimize() {
    const HostPresenter* presenter = Ready();
    if (presenter && presenter->minimize) presenter->minimize();
}

void HostPresenterRaise() {
    const HostPresenter* presenter = Ready();
    if (presenter && presenter->raise) presenter->raise();
}
