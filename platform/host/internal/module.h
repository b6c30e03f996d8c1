// Owner: shell. Module handles: the program's own, and the device libraries LoadLibraryW loaded.
#pragma once
#include <string>
#include "../api/types.h"

// The program's HMODULE (GetModuleHandleW(NULL), the instance wWinMain receives).
HMODULE HostProgramModule();
// Host path of a library LoadLibraryW loaded; false for any other handle.
bool HostLibraryPath(HMODULE module, std::string* hostPath);
// A loaded library whose file name equals name without regard to case ("HTCAPI.dll"), or null.
HMODULE HostFindLoadedLibrary(const WCHAR* name);
