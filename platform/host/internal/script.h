// Owner: script. Scripted runs (TARVEL_SCRIPT): input, waits in virtual time, sleeps in real time,
// captures and quit, taken by the message loop of the first thread that waits while a script is
// loaded, whenever its queue has nothing ready (the windowing module's idle hooks).
#pragma once

#include <string>

// Reads and checks the whole script; on a bad line, *error names it with its line number. A
// script read is run from then on. Unless the screen's size is known now (screenKnown), its
// positions are checked before the first step, once the display has told the size: a position off
// the screen then ends the run with code 2, named as a bad line is.
bool HostLoadScript(const std::string& path, std::string* error, bool screenKnown = true);
void HostResetScript();
