// Stands in for the device maker's wheel library: it remembers the window it was opened for and
// posts it WM_NAVWHEEL when a test turns the wheel. Built once whole and once without
// HTCNavSetMode, to show what a library with a missing entry point does.
#include <string>

#include "win32.h"

#define WM_NAVWHEEL_MESSAGE 0x04C8

namespace {

HWND wheelWindow = nullptr;
std::string calls;

void Note(const std::string& call, DWORD mode) {
    if (!calls.empty()) calls += ", ";
    calls += call + " " + std::to_string(mode);
}

}  // namespace

extern "C" {

DWORD HTCNavOpen(HWND window, DWORD mode) {
    wheelWindow = window;
    calls.clear();
    Note("open", mode);
    return 1;
}

#ifndef STANDIN_WITHOUT_SET_MODE
DWORD HTCNavSetMode(HWND window, DWORD mode) {
    Note(window == wheelWindow ? "mode" : "mode of another window", mode);
    return 1;
}
#endif

DWORD HTCNavClose(DWORD mode) {
    Note("close", mode);
    return 1;
}

// For tests: one step of the wheel (8 or 9 in bits 8 to 11, as the device sends them).
void StandinNavTurn(DWORD direction) { PostMessageW(wheelWindow, WM_NAVWHEEL_MESSAGE, (direction & 0xF) << 8, 0); }

// For tests: the calls since the last HTCNavOpen, e.g. "open 1, mode 4, mode 5".
const char* StandinNavCalls() { return calls.c_str(); }

}  // extern "C"
