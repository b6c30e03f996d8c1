// Scripted runs (TARVEL_SCRIPT): input, waits in virtual time, sleeps in real time, captures and
// quit, consumed by the message loop whenever its queue has nothing ready.
#pragma once

#include <string>

// Reads and checks the whole script; on a bad line, *error names it with its line number.
bool HostLoadScript(const std::string& path, std::string* error);
bool HostScriptLoaded();
void HostResetScript();
