// Stands in for the device maker's wheel library: it remembers the window it was opened for and
// posts it WM_NAVWHEEL when the wheel turns. Built once whole and once without HTCNavSetMode, to
// show what a library with a missing entry point does.
//
// A test in the program's process turns the wheel with StandinNavTurn. A run of the real program
// turns it with TARVEL_WHEEL_STEPS, a comma-separated list of directions (8 a step down, 9 a step
// up, as the device sends them in bits 8 to 11): HTCNavOpen posts one WM_NAVWHEEL per entry to its
// window, in order, before it returns, so they are handled ahead of anything the program posts
// afterwards and of every step of a script. A list that does not read is reported on stderr and
// turns nothing.
#include <string>

#include "win32.h"

#include "tests/standins/scripted_list.h"

#define WM_NAVWHEEL_MESSAGE 0x04C8

namespace {

HWND wheelWindow = nullptr;
std::string calls;

void Note(const std::string& call, DWORD mode) {
    if (!calls.empty()) calls += ", ";
    calls += call + " " + std::to_string(mode);
}

void PostStep(DWORD direction) { PostMessageW(wheelWindow, WM_NAVWHEEL_MESSAGE, (direction & 0xF) << 8, 0); }

}  // namespace

extern "C" {

STANDIN_EXPORT DWORD WINAPI HTCNavOpen(HWND window, DWORD mode) {
    wheelWindow = window;
    calls.clear();
    Note("open", mode);
    for (long direction : ScriptedList("TARVEL_WHEEL_STEPS")) PostStep(static_cast<DWORD>(direction));
    return 1;
}

#ifndef STANDIN_WITHOUT_SET_MODE
STANDIN_EXPORT DWORD WINAPI HTCNavSetMode(HWND window, DWORD mode) {
    Note(window == wheelWindow ? "mode" : "mode of another window", mode);
    return 1;
}
#endif

STANDIN_EXPORT DWORD WINAPI HTCNavClose(DWORD mode) {
    Note("close", mode);
    return 1;
}

// For tests: one step of the wheel (8 or 9).
STANDIN_EXPORT void StandinNavTurn(DWORD direction) { PostStep(direction); }

// For tests: the calls since the last HTCNavOpen, e.g. "open 1, mode 4, mode 5".
STANDIN_EXPORT const char* StandinNavCalls() { return calls.c_str(); }

}  // extern "C"
