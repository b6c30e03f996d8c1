// Owner: presenters. The backends that show the composed screen (presenters/: one folder each),
// above windowing and input: the one chosen sets its table in the windowing module
// (HostSetPresenter) and turns its display's events into input.
#pragma once
#include <string>

// Chooses the presenter by name (TARVEL_VIDEO) and sets its table; false, nothing changed, for a
// name none has.
bool HostChoosePresenter(const std::string& name);
// Every presenter's name, for a report: "headless or sdl".
std::string HostPresenterNames();
