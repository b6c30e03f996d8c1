// GetModuleFileNameW and GetModuleHandleW: the program's path as the device sees it.
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host/api/kernel.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/module.h"
#include "platform/host/internal/utf.h"

namespace {

// A program inside the device is named by its place there; one run from elsewhere (a build
// folder) is named as if it were installed in the program folder.
// The program's file is resolved once: realpath reads every link on the way.
const std::string& ProgramHostPath() {
    static const std::string path = [] {
        char exe[PATH_MAX];
        return realpath("/proc/self/exe", exe) != nullptr ? std::string(exe) : std::string();
    }();
    return path;
}

std::u16string ProgramCePath() {
    const std::string& hostPath = ProgramHostPath();
    std::u16string cePath;
    if (!hostPath.empty() && HostUnmapDevicePath(hostPath, &cePath) && cePath != u"\\") return cePath;
    std::string name = hostPath.substr(hostPath.rfind('/') + 1);
    if (name.empty()) name = "Tarvel.exe";
    return u"\\Program Files\\Tarvel\\" + HostFromUtf8(name.c_str());
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::u16string path;
    std::string libraryPath;
    if (module == nullptr || module == HostProgramModule()) {
        path = ProgramCePath();
    } else if (HostLibraryPath(module, &libraryPath)) {
        if (!HostUnmapDevicePath(libraryPath, &path)) path = HostFromUtf8(libraryPath.c_str());
    } else {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Too small: cut, terminated, and the whole size returned, as the platform does.
    if (path.size() >= size) {
        path.copy(fileName, size - 1);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(fileName, path.size());
    fileName[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (moduleName == nullptr) return HostProgramModule();
    std::u16string wanted(moduleName);
    std::u16string program = ProgramCePath();
    wanted = wanted.substr(wanted.find_last_of(u"\\/") == std::u16string::npos ? 0 : wanted.find_last_of(u"\\/") + 1);
    program = program.substr(program.rfind(u'\\') + 1);
    if (_wcsicmp(wanted.c_str(), program.c_str()) == 0) return HostProgramModule();
    HMODULE found = HostFindLoadedLibrary(moduleName);
    if (found == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
    return found;
}
