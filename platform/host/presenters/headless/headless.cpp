// The headless presenter: nothing is shown (tests, captures, no display). Only its display's
// answer is its own; the windowing module does nothing for the entries it leaves empty, so the
// message loop waits on its own descriptors and message boxes are only written to standard error.
#include "platform/host/presenters/presenters.h"

namespace {

// The screen is what was asked, or the device's own.
HostDisplayKind NoDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why) {
    bool asked = askedWidth > 0 && askedHeight > 0;
    *choice = HostScreenChoice{asked ? askedWidth : HOST_DEVICE_WIDTH, asked ? askedHeight : HOST_DEVICE_HEIGHT, 1,
                               false, false};
    *why = "headless";
    return HostDisplayKind::None;
}

const HostPresenter HEADLESS = {.name = "headless", .openDisplay = NoDisplay};

}  // namespace

const HostPresenter* HostHeadlessPresenter() { return &HEADLESS; }
