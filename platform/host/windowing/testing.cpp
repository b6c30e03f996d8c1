// The test hooks: a fresh headless host with a virtual clock, pumping, input and the screen.
#include "platform/host/testing.h"

#include <cstdlib>

#include "platform/host/input/input.h"
#include "platform/host/internal/clock.h"
#include "platform/host/internal/device.h"
#include "platform/host/script/script.h"
#include "platform/host/windowing/loop_wait.h"
#include "platform/host/windowing/presenter.h"
#include "platform/host/windowing/window_state.h"

namespace {

// HostPumpMessages sets this pair when it takes WM_QUIT, and HostQuitRequested only reads it, so a
// quit stays visible until the next HostStartTest.
bool quitTaken = false;
int quitCode = 0;

}  // namespace

void HostStartTest(const std::string& deviceFolder, int screenWidth, int screenHeight, uint32_t startTick) {
    // Set before HostResetDeviceRoot, so that whatever reads the variable from then on finds this
    // test's folder. The 1 replaces a value left by an earlier test.
    setenv("TARVEL_DEVICE", deviceFolder.c_str(), 1);
    HostResetDeviceRoot();
    HostClosePresenter();
    HostResetScript();
    HostResetWindows();
    HostChoosePresenter("headless");
    HostConfigureScreen(screenWidth, screenHeight);
    HostUseVirtualClock(startTick);
    quitTaken = false;
    quitCode = 0;
}

void HostPumpMessages() {
    HostMessageQueue* queue = HostQueueOfThisThread();
    for (;;) {
        HostServiceSources(queue);
        MSG msg;
        // The last argument keeps timers out: here they fire only from HostAdvance, in step with
        // the clock.
        if (!HostNextMessage(&msg, nullptr, 0, 0, true, false)) return;
        if (msg.message == WM_QUIT) {
            quitTaken = true;
            quitCode = static_cast<int>(msg.wParam);
            // The pump goes on after a quit, so messages still waiting are dispatched too; a later
            // quit would replace the code.
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Moves the clock from timer to timer, so each fires at its own due time. Advancing 100 with a
// timer due every 30 leaves 70, 40, then 10, and those last 10 are added after the loop.
void HostAdvance(uint32_t milliseconds) {
    HostMessageQueue* queue = HostQueueOfThisThread();
    HostPumpMessages();
    uint32_t remaining = milliseconds;
    for (;;) {
        long wait = HostTimeToNextTimer(queue);
        // A timer due exactly at the end still fires; -1 means there is none.
        if (wait < 0 || static_cast<uint32_t>(wait) > remaining) break;
        if (wait > 0) {
            HostAdvanceClock(static_cast<uint32_t>(wait));
            remaining -= static_cast<uint32_t>(wait);
        }
        HostFireDueTimer(queue);
        HostPumpMessages();
    }
    if (remaining) HostAdvanceClock(remaining);
    HostPumpMessages();
}

void HostStylusDown(int x, int y) { HostInjectStylus(HostStylusAction::Down, x, y); }
void HostStylusMove(int x, int y) { HostInjectStylus(HostStylusAction::Move, x, y); }
void HostStylusUp(int x, int y) { HostInjectStylus(HostStylusAction::Up, x, y); }

// One call is a whole keystroke; repeat marks only the press.
void HostKey(unsigned virtualKey, bool repeat) {
    HostInjectKey(virtualKey, true, repeat);
    HostInjectKey(virtualKey, false, false);
}

uint32_t HostScreenPixel(int x, int y) {
    // Keeps the row-by-row index in range: on a 240 wide screen, (5, 2) is element 485.
    if (x < 0 || y < 0 || x >= hostWindowing.screenWidth || y >= hostWindowing.screenHeight) return 0;
    return HostComposeScreen()[static_cast<size_t>(y) * hostWindowing.screenWidth + x];
}

bool HostCaptureScreen(const std::string& pngPath) {
    const auto& screen = HostComposeScreen();
    return HostWritePng(pngPath, screen.data(), hostWindowing.screenWidth, hostWindowing.screenHeight);
}

bool HostQuitRequested(int* exitCode) {
    // The code is written even when no quit was taken; it is then 0.
    if (exitCode) *exitCode = quitCode;
    return quitTaken;
}

std::u16string HostMessageBoxText(size_t index) {
    return index < hostWindowing.messageBoxes.size() ? hostWindowing.messageBoxes[index] : std::u16string();
}

size_t HostMessageBoxCount() { return hostWindowing.messageBoxes.size(); }
