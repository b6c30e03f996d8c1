// Processes of the shell module: program lookup, command lines by the platform's rules, and the
// start of a host program with posix_spawn (never through a shell).
#pragma once
#include <string>
#include <vector>

#include "platform/host/api/kernel.h"

// The host path of a program named as the device names it: a CE path, a bare name looked up in
// \Windows and then in "\" (".exe" added when the name has none), or a host path beginning with
// "/". Empty when there is no such file.
std::string HostFindProgram(const std::u16string& name);
// Splits arguments as the platform's C runtime does: white space separates, quotes group,
// backslashes escape quotes only (2n backslashes + quote: n and a quote that groups; 2n + 1: n and
// a literal quote), and "" inside a quoted run is a literal quote.
std::vector<std::u16string> HostSplitArguments(const std::u16string& commandLine);
// Quotes one argument so that HostSplitArguments gives it back unchanged; in quotes only when it
// needs them, unless always.
std::u16string HostQuoteArgument(const std::u16string& argument, bool always = false);
// The user's home folder (HOME, else the password database's), where started programs work
// unless they name a folder; empty when there is none.
std::string HostHomeFolder();
// A process handle for a child that another spawner started without reaping it.
HANDLE HostAdoptChild(int pid);
// Starts program (a host path) with the arguments (argv[0] is added), in folder (host path, or
// empty for the user's home, see HostHomeFolder), TARVEL_DEVICE passed on. usePath: program is a bare name
// looked up on PATH (the desktop's opener). environment: "NAME=value" entries in place of this
// process's own (null: inherited). Returns a process handle, or null with the last error.
HANDLE HostSpawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                 bool usePath, DWORD* processId, const std::vector<std::string>* environment = nullptr);
