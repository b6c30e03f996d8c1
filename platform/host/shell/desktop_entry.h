// The host's desktop entries as the shell starts them: found by desktop-file ID in the XDG
// applications folders and started through GIO the way the desktop starts them.
#pragma once
#include <string>
#include <vector>

#include "desktop_folders.h"
#include "platform/host/api/kernel.h"

// Starts the entry of the ID with arguments (file paths or URIs for its field codes): through
// D-Bus activation when it says DBusActivatable and a session bus is there, else its Exec, in a
// terminal for Terminal=true (x-terminal-emulator -e when GIO knows none), in its Path= or else
// the user's home. True when started; *process is its handle, or null when activated over D-Bus
// (a D-Bus error that comes later is told as a failed start). False with the last error set and
// *failure saying why.
bool HostStartDesktopEntry(const std::string& id, const std::vector<std::string>& arguments, const std::string& title,
                           HANDLE* process, std::string* failure);
