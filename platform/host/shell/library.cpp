// Device libraries: host shared objects in the device, found by name (without regard to case) in
// the calling program's folder and then in \Windows, and opened with dlopen.
#include <dlfcn.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/api/kernel.h"
#include "platform/common/ce_extras.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/handles.h"
#include "platform/host/internal/module.h"
#include "platform/host/internal/utf.h"

namespace {

// One opened library, however often it is loaded. Destroying the object closes the library, so
// addresses got from it must not be used after the last FreeLibrary.
struct HostLibrary : HostObject {
    void* library = nullptr;
    std::string hostPath;
    // The last part of hostPath, which HostFindLoadedLibrary compares without regard to case.
    std::u16string fileName;
    // Loads not yet matched by FreeLibrary; changed only under libraryLock.
    int references = 1;
    ~HostLibrary() override {
        if (library != nullptr) dlclose(library);
    }
};

// Guards loadedLibraries and the reference counts of the libraries in it.
std::mutex libraryLock;
std::vector<HANDLE> loadedLibraries;

// A marker for the program itself, with no HostLibrary behind it. GetProcAddressW compares against
// it before it looks up a handle.
HMODULE const PROGRAM_MODULE = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FindLibrary(std::u16string name) {
    size_t slash = name.find_last_of(u"\\/");
    // Only the last part of the path is searched for a dot: "\lib.d\codec" becomes
    // "\lib.d\codec.dll". The suffix goes at the end, so slash stays valid.
    if ((slash == std::u16string::npos ? name : name.substr(slash + 1)).find(u'.') == std::u16string::npos) name += u".dll";
    std::vector<std::u16string> candidates;
    if (slash != std::u16string::npos) {
        candidates.push_back(name);
    } else {
        WCHAR program[MAX_PATH];
        if (GetModuleFileNameW(nullptr, program, MAX_PATH) > 0) {
            std::u16string folder(program);
            // Adding 1 keeps the backslash, so the name can follow directly.
            candidates.push_back(folder.substr(0, folder.rfind(u'\\') + 1) + name);
        }
        candidates.push_back(u"\\Windows\\" + name);
    }
    for (const std::u16string& candidate : candidates) {
        std::string host;
        if (HostMapDevicePath(candidate.c_str(), &host) && IsFile(host)) return host;
    }
    return {};
}

}  // namespace

HMODULE HostProgramModule() { return PROGRAM_MODULE; }

bool HostLibraryPath(HMODULE module, std::string* hostPath) {
    HostLibrary* library = HostFindHandleOf<HostLibrary>(module);
    if (library == nullptr) return false;
    *hostPath = library->hostPath;
    return true;
}

HMODULE HostFindLoadedLibrary(const WCHAR* name) {
    std::u16string wanted(name);
    size_t slash = wanted.find_last_of(u"\\/");
    // Folders are ignored, so a loaded library is found by file name alone, whatever path is asked
    // for.
    if (slash != std::u16string::npos) wanted = wanted.substr(slash + 1);
    std::lock_guard<std::mutex> guard(libraryLock);
    for (HANDLE handle : loadedLibraries) {
        HostLibrary* library = HostFindHandleOf<HostLibrary>(handle);
        if (library == nullptr) continue;
        const std::u16string& loaded = library->fileName;
        // A name without a dot is also tried with ".dll": "codec" finds a loaded Codec.dll. The
        // handle returned is not counted as another load, so the caller must not free it.
        if (_wcsicmp(loaded.c_str(), wanted.c_str()) == 0 ||
            (wanted.find(u'.') == std::u16string::npos && _wcsicmp(loaded.c_str(), (wanted + u".dll").c_str()) == 0))
            return static_cast<HMODULE>(handle);
    }
    return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
    if (fileName == nullptr || fileName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string host = FindLibrary(fileName);
    if (host.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Held from the search until the new handle is listed, or two threads loading one file could
    // each add an entry for it.
    std::lock_guard<std::mutex> guard(libraryLock);
    for (HANDLE handle : loadedLibraries) {
        HostLibrary* library = HostFindHandleOf<HostLibrary>(handle);
        if (library != nullptr && library->hostPath == host) {
            ++library->references;
            return static_cast<HMODULE>(handle);
        }
    }
    // RTLD_NOW makes unresolved functions fail here and not at their first call. RTLD_LOCAL keeps
    // the library's symbols out of the lookup that GetProcAddressW does for the program.
    void* opened = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto library = std::make_unique<HostLibrary>();
    library->library = opened;
    library->hostPath = host;
    library->fileName = HostFromUtf8(host.substr(host.rfind('/') + 1).c_str());
    HANDLE handle = HostAddHandle(std::move(library));
    loadedLibraries.push_back(handle);
    return static_cast<HMODULE>(handle);
}

BOOL FreeLibrary(HMODULE module) {
    std::unique_lock<std::mutex> guard(libraryLock);
    HostLibrary* library = HostFindHandleOf<HostLibrary>(module);
    if (library == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Two loads of one file need two calls; the first only lowers the count from 2 to 1.
    if (--library->references > 0) return TRUE;
    // Taken off the list while still locked, so that no other thread can find the handle and count
    // a new load on it while it is being removed.
    std::erase(loadedLibraries, static_cast<HANDLE>(module));
    // Closing a library runs its own cleanup code, which may call back into these functions; with
    // the lock still held that would deadlock.
    guard.unlock();
    HostRemoveHandle(module);
    return TRUE;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
    // Ordinals (a number in place of the name) have no meaning for a host library.
    if (procName == nullptr || reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* handle = nullptr;
    if (module == PROGRAM_MODULE) {
        // Searches the program and the libraries whose symbols are global, so those opened by
        // LoadLibraryW are not covered.
        handle = RTLD_DEFAULT;
    } else if (HostLibrary* library = HostFindHandleOf<HostLibrary>(module)) {
        handle = library->library;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = dlsym(handle, HostToUtf8(procName).c_str());
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}
