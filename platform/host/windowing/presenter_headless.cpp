// The headless presenter: nothing is shown (tests, captures, no display). The message loop then
// waits on its own descriptors, and message boxes are only written to standard error.
#include "platform/host/windowing/presenter.h"

namespace {

void Nothing() {}
bool Inactive() { return false; }
bool NoEvent(long) { return false; }
void NoCursor(HCURSOR) {}
bool NoBox(const std::string&, const std::string&) { return false; }

// The screen is what was asked, or the device's own.
HostDisplayKind NoDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why) {
    bool asked = askedWidth > 0 && askedHeight > 0;
    *choice = HostScreenChoice{asked ? askedWidth : HOST_DEVICE_WIDTH, asked ? askedHeight : HOST_DEVICE_HEIGHT, 1,
                               false, false};
    *why = "headless";
    return HostDisplayKind::None;
}

const HostPresenter HEADLESS = {"headless", Nothing, NoDisplay, Nothing, Inactive, Nothing, NoEvent,
                                Nothing,    NoCursor, NoBox,  Nothing,  Nothing, Nothing};

}  // namespace

const HostPresenter* HostHeadlessPresenter() { return &HEADLESS; }
