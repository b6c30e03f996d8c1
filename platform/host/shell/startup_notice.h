// Startup notification on X11: a started program is announced on the root window ("new:") with an
// id it is given as DESKTOP_STARTUP_ID, so the desktop shows it starting until its window shows
// (its toolkit then ends the notice) or the start fails ("remove:").
#pragma once
#include <string>

// Announces a start; the id, or empty without an X display.
std::string HostBeginStartupNotice(const std::string& name, const std::string& binary, const std::string& icon);
// Ends the notice of a start that did not happen.
void HostEndStartupNotice(const std::string& id);
