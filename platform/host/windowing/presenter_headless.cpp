// The headless presenter: nothing is shown (tests, captures, no display). The message loop then
// waits on its own descriptors, and message boxes are only written to standard error.
#include "platform/host/windowing/presenter.h"

namespace {

void Nothing() {}
bool Inactive() { return false; }
bool NoEvent(long) { return false; }
void NoCursor(HCURSOR) {}
bool NoBox(const std::string&, const std::string&) { return false; }

const HostPresenter HEADLESS = {"headless", Nothing, Nothing, Inactive, Nothing, NoEvent,
                                Nothing,    NoCursor, NoBox,  Nothing,  Nothing};

}  // namespace

const HostPresenter* HostHeadlessPresenter() { return &HEADLESS; }
