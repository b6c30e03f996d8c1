// The presenter interface: how the composed screen reaches the user. Each backend is one file
// that fills a table of these calls; one is chosen at start (TARVEL_VIDEO) and the windowing
// module reaches it only through the calls below.
#pragma once

#include <string>

#include "platform/host/api/types.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/windowing.h"

// What the chosen presenter finds at start: no display, a display that shows nobody anything
// (SDL's offscreen and dummy drivers), or a real one.
enum class HostDisplayKind { None, Invisible, Real };
struct HostScreenChoice;

struct HostPresenter {
    const char* name;  // as TARVEL_VIDEO names it
    // Called once when the backend is chosen.
    void (*start)();
    // Opens the display at start and sizes the device screen from it (askedWidth x askedHeight,
    // 0 x 0 for auto) by HostChooseScreen; *why says what is missing when there is no display.
    HostDisplayKind (*openDisplay)(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why);
    // Shows the screen when something changed.
    void (*present)();
    // True on the thread whose message loop waits through the presenter (its display is open).
    bool (*active)();
    // Takes the events that arrived (input, focus, closing) without waiting.
    void (*pumpEvents)();
    // Waits for an event or a wake-up of the loop. True when one came.
    bool (*wait)(long timeoutMs);
    void (*close)();
    void (*setCursor)(HCURSOR cursor);
    // Shows a message box; false when there is nothing to show it on.
    bool (*messageBox)(const std::string& caption, const std::string& text);
    // All our windows are hidden or minimized: the display steps aside too.
    void (*minimize)();
    // A window of ours comes forward: the display opens on first use and comes forward.
    void (*raise)();
    // Called on a thread of the host's that opened the display, as it ends: what the backend's
    // library keeps for each thread goes with it.
    void (*leaveThread)();
};

// The backends (presenter_*.cpp), listed where the backend is chosen (presenters.cpp).
const HostPresenter* HostHeadlessPresenter();
const HostPresenter* HostSdlSurfacePresenter();
const HostPresenter* HostSdlRendererPresenter();

// Choosing one: internal/windowing.h. Its display is opened at start by display_opening.cpp:
// Opens the display at start and sizes the device screen from it by HostChooseScreen (askedWidth
// x askedHeight, 0 x 0 for auto); *why says what is missing when there is no display.
HostDisplayKind HostPresenterOpenDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why);
void HostPresenterLeaveThread();
// A presenter that finds no display hands over to the headless one.
void HostPresenterFallBack();
// A program without a display that may not run headless: its first top-level window is refused
// with this message on standard error and the program exits with 1, before any other program can
// find it. A second copy still finds the first and hands it its command line.
void HostRefuseWindows(const std::string& message);

// The first top-level window of a program whose windows are refused ends it (window_table.cpp).
void HostEndIfWindowsRefused();

// The chosen backend's calls.
void HostPresent();
void HostPumpPresenterEvents();
bool HostPresenterWait(long timeoutMs);
bool HostPresenterActive();
void HostPresenterSetCursor(HCURSOR cursor);
bool HostPresenterMessageBox(const std::string& caption, const std::string& text);
void HostPresenterMinimize();
void HostPresenterRaise();
