// The test hooks: a fresh headless host with a virtual clock, pumping, input and the screen. Above
// every other module: it resets each through its own calls.
#include "platform/host/testing.h"

#include <cstdlib>

#include "platform/host/api/user.h"
#include "platform/host/internal/clock.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/input.h"
#include "platform/host/internal/presenters.h"
#include "platform/host/internal/script.h"
#include "platform/host/internal/windowing.h"

namespace {

// HostPumpMessages records a quit here, also when HostAdvance calls it. Reading it does not clear
// it; only HostStartTest does.
bool quitTaken = false;
int quitCode = 0;

}  // namespace

void HostStartTest(const std::string& deviceFolder, int screenWidth, int screenHeight, uint32_t startTick) {
    setenv("TARVEL_DEVICE", deviceFolder.c_str(), 1);
    HostResetDeviceRoot();
    HostClosePresenter();
    HostResetScript();
    HostResetInput();
    HostResetWindows();
    HostChoosePresenter("headless");
    HostSetScreenSize(screenWidth, screenHeight);
    HostMarkScreenDirty();
    HostUseVirtualClock(startTick);
    quitTaken = false;
    quitCode = 0;
}

void HostPumpMessages() {
    MSG msg;
    // WM_QUIT is noted but does not end the pump: messages behind it are still dispatched, and a
    // later WM_QUIT replaces the exit code.
    while (HostTakeReadyMessage(&msg)) {
        if (msg.message == WM_QUIT) {
            quitTaken = true;
            quitCode = static_cast<int>(msg.wParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void HostAdvance(uint32_t milliseconds) {
    // Handlers run first, so that a timer they set or kill counts before the first wait is
    // measured.
    HostPumpMessages();
    uint32_t remaining = milliseconds;
    for (;;) {
        long wait = HostTimeToNextTimer();
        // A timer due exactly at the end still fires. With one timer every 40 ms, advancing by 100
        // fires it at 40 and 80; the next wait of 40 exceeds the remaining 20, which are added
        // after the loop.
        if (wait < 0 || static_cast<uint32_t>(wait) > remaining) break;
        if (wait > 0) {
            HostAdvanceClock(static_cast<uint32_t>(wait));
            remaining -= static_cast<uint32_t>(wait);
        }
        HostFireDueTimer();
        // Dispatched before the clock moves on, so handlers see the tick their timer fired at.
        HostPumpMessages();
    }
    if (remaining) HostAdvanceClock(remaining);
    HostPumpMessages();
}

void HostStylusDown(int x, int y) { HostInjectStylus(HostStylusAction::Down, x, y); }
void HostStylusMove(int x, int y) { HostInjectStylus(HostStylusAction::Move, x, y); }
void HostStylusUp(int x, int y) { HostInjectStylus(HostStylusAction::Up, x, y); }

void HostWheel(int x, int y, int delta) { HostInjectWheel(x, y, delta); }

void HostKey(unsigned virtualKey, bool repeat) {
    HostInjectKey(virtualKey, true, repeat);
    HostInjectKey(virtualKey, false, false);
}

void HostType(const std::string& utf8) { HostInjectText(utf8.c_str()); }

uint32_t HostScreenPixel(int x, int y) {
    int width, height;
    HostScreenSize(&width, &height);
    // Outside the screen the result is 0, the same as a black pixel.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // Rows lie one after another: at width 240, pixel (5, 2) is index 485.
    return HostComposeScreen()[static_cast<size_t>(y) * width + x];
}

bool HostQuitRequested(int* exitCode) {
    // Without a quit the code is 0, so only the return value tells that from a quit with code 0.
    if (exitCode) *exitCode = quitCode;
    return quitTaken;
}
