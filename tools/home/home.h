// The device's home: the process that keeps a launcher of the device on the screen. It brings the
// device up to date with the device tool where something changed, starts the launcher as its
// child, and starts it again after the settings program's window has ended (that program closes
// the launcher) or after a crash. The commands `tarvel`, `tarvel-session` and `tarvel-settings`
// are homes that differ only by a row of a table (home.cpp).
#pragma once

// The home named `command` ("tarvel", "tarvel-session", "tarvel-settings"), run to its end; its
// exit code.
int RunHome(const char* command, int argc, char** argv);
