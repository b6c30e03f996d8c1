// The windowing module's calls into the presenter whose table the presenters module set
// (internal/windowing.h, HostPresenter): each does nothing, or answers false, where the table has
// no entry or there is none.
#pragma once

#include <string>

#include "platform/host/api/types.h"
#include "platform/host/internal/windowing.h"

// Opens the display at start and sizes the device screen from it by HostChooseScreen (askedWidth
// x askedHeight, 0 x 0 for auto); *why says what is missing when there is no display.
HostDisplayKind HostPresenterOpenDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why);
void HostPresenterLeaveThread();
// A program without a display that may not run headless: its first top-level window is refused
// with this message on standard error and the program exits with 1, before any other program can
// find it. A second copy still finds the first and hands it its command line.
void HostRefuseWindows(const std::string& message);

// The first top-level window of a program whose windows are refused ends it (window_table.cpp).
void HostEndIfWindowsRefused();

void HostPresent();
void HostPumpPresenterEvents();
bool HostPresenterWait(long timeoutMs);
// Whether the presenter waits for this thread's loop (its display is open on this thread).
bool HostPresenterActive();
void HostPresenterSetCursor(HCURSOR cursor);
bool HostPresenterMessageBox(const std::string& caption, const std::string& text);
void HostPresenterMinimize();
void HostPresenterRaise();
