// The presenters: nothing (headless) or an SDL window showing the composed screen.
#pragma once

#include "platform/host/windowing/window_state.h"

// Shows the screen when something changed (SDL; headless shows nothing). Opens the SDL window on
// first use once a window of ours is shown.
void HostPresent();
// Takes the SDL events that arrived (input, focus, closing) without waiting.
void HostPumpPresenterEvents();
// Waits for an SDL event or a wake-up of the loop (SDL only). True when one came.
bool HostPresenterWait(long timeoutMs);
// Wakes HostPresenterWait from any thread.
void HostPresenterWake();
bool HostPresenterActive();
void HostClosePresenter();
void HostPresenterSetCursor(HCURSOR cursor);
// Shows a message box over the SDL window; false when there is none to show it on.
bool HostPresenterMessageBox(const std::string& caption, const std::string& text);
// All our windows are hidden or minimized: the SDL window steps aside too.
void HostPresenterMinimize();
void HostPresenterRaise();
