// The choice of presenter: a new backend is one file and one line of this table.
#include "platform/host/windowing/presenter.h"

#include <cstdio>
#include <cstdlib>

namespace {

const HostPresenter* (*const BACKENDS[])() = {
    HostHeadlessPresenter,
    HostSdlSurfacePresenter,
    HostSdlRendererPresenter,
};

const HostPresenter* current = nullptr;
std::string refusal;

const HostPresenter& Current() {
    if (!current) current = HostHeadlessPresenter();
    return *current;
}

// The presenter once the display opened at start is there.
const HostPresenter& Ready() {
    HostAwaitDisplay();
    return Current();
}

}  // namespace

bool HostChoosePresenter(const std::string& name) {
    for (auto backend : BACKENDS) {
        const HostPresenter* presenter = backend();
        if (name != presenter->name) continue;
        current = presenter;
        current->start();
        return true;
    }
    return false;
}

std::string HostPresenterNames() {
    std::string names;
    size_t count = sizeof BACKENDS / sizeof BACKENDS[0];
    for (size_t i = 0; i < count; ++i) {
        if (i) names += i + 1 == count ? " or " : ", ";
        names += BACKENDS[i]()->name;
    }
    return names;
}

void HostPresenterFallBack() { current = HostHeadlessPresenter(); }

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
    return Current().openDisplay(askedWidth, askedHeight, choice, why);
}
void HostPresenterLeaveThread() { Current().leaveThread(); }
void HostPresent() { Ready().present(); }
void HostPumpPresenterEvents() { Ready().pumpEvents(); }
bool HostPresenterWait(long timeoutMs) { return Ready().wait(timeoutMs); }
bool HostPresenterActive() { return Ready().active(); }
void HostClosePresenter() { Ready().close(); }
void HostPresenterSetCursor(HCURSOR cursor) { Ready().setCursor(cursor); }
bool HostPresenterMessageBox(const std::string& caption, const std::string& text) {
    return Ready().messageBox(caption, text);
}
void HostPresenterMinimize() { Ready().minimize(); }
void HostPresenterRaise() { Ready().raise(); }
