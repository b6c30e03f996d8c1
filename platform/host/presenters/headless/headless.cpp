// The headless presenter: nothing is shown (tests, captures, no display). Only its display's
// answer is its own; the windowing module does nothing for the entries it leaves empty, so the
// message loop waits on its own descriptors and message boxes are only written to standard error.
#include "platform/host/presenters/presenters.h"

namespace {

HostDisplayKind NoDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why) {
    *choice = HostScreenWithoutDisplay(askedWidth, askedHeight);
    *why = "headless";
    return HostDisplayKind::None;
}

const HostPresenter HEADLESS = {.name = "headless", .openDisplay = NoDisplay};

}  // namespace

HostScreenChoice HostScreenWithoutDisplay(int askedWidth, int askedHeight) {
    bool asked = askedWidth > 0 && askedHeight > 0;
    return HostScreenChoice{asked ? askedWidth : HOST_DEVICE_WIDTH, asked ? askedHeight : HOST_DEVICE_HEIGHT, 1, false,
                            false};
}

const HostPresenter* HostHeadlessPresenter() { return &HEADLESS; }
