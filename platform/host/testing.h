// Owner: testing (the message boxes and loop waits: windowing). Calls for in-process tests only:
// a fresh host, a virtual clock, input, and the screen as the user would see it.
#pragma once
#include <cstdint>
#include <string>
#include "api/types.h"

// Resets the host for one test: device folder (TARVEL_DEVICE), headless presenter of the given
// screen size, virtual clock at startTick, no windows, empty queue.
void HostStartTest(const std::string& deviceFolder, int screenWidth = 240, int screenHeight = 320,
                   uint32_t startTick = 1000);
// Dispatches everything that is ready (sent, posted, input, paint) without advancing the clock.
void HostPumpMessages();
// Advances the virtual clock by ms, firing due timers in time order and dispatching after each.
void HostAdvance(uint32_t milliseconds);
// Stylus and keys as the presenter would deliver them, in screen coordinates.
void HostStylusDown(int x, int y);
void HostStylusMove(int x, int y);
void HostStylusUp(int x, int y);
void HostKey(unsigned virtualKey, bool repeat = false);
// Typed text as a presenter's text input hands it in (UTF-8): WM_CHAR to the focus window.
void HostType(const std::string& utf8);
// The mouse wheel over a point: 120 a notch, away from the user when positive.
void HostWheel(int x, int y, int delta);
// The screen as shown (host bars included): 0x00RRGGBB pixels.
uint32_t HostScreenPixel(int x, int y);
// A WM_QUIT that HostPumpMessages or HostAdvance took from the queue (until the next start).
bool HostQuitRequested(int* exitCode = nullptr);
// The texts of the message boxes shown since the start, oldest first.
std::u16string HostMessageBoxText(size_t index);
size_t HostMessageBoxCount();
// How many times a message loop of this process found nothing to do and began to wait: a test
// that posts from another thread once this grows knows the wake-up path is what it tests.
uint64_t HostLoopWaits();
