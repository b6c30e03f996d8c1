#define TARVEL_PLATFORM_CALLS
#include "win32.h"

#include <vector>

#include "platform/windows/run_setup.h"

namespace {

struct DeviceFolder {
    bool present = false;
    std::wstring root;       // ends with a backslash
    std::wstring startedIn;  // ends with a backslash
};

// Set up before the program's globals, so it is made on first use.
DeviceFolder& Device() {
    static DeviceFolder device;
    return device;
}

bool IsAbsolute(const std::wstring& path) {
    return (path.size() >= 2 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

std::wstring WithSlash(std::wstring path) {
    if (!path.empty() && path.back() != L'\\') path.push_back(L'\\');
    return path;
}

std::wstring CurrentFolder() {
    DWORD n = GetCurrentDirectoryW(0, NULL);
    std::vector<WCHAR> text(n + 1, 0);
    GetCurrentDirectoryW(n + 1, text.data());
    return WithSlash(text.data());
}

// Wine exports the conversion of a Unix name to its DOS name; real Windows has no host paths.
std::wstring FromUnix(const std::wstring& path) {
    typedef WCHAR*(CDECL * ToDos)(const char*);
    static ToDos toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (toDos == NULL) return path;
    WCHAR* dos = toDos(TarvelUtf8(path).c_str());
    if (dos == NULL) return path;
    std::wstring result = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}

}  // namespace

std::wstring TarvelEnvironment(const WCHAR* name) {
    DWORD n = GetEnvironmentVariableW(name, NULL, 0);
    if (n == 0) return std::wstring();
    std::vector<WCHAR> text(n, 0);
    GetEnvironmentVariableW(name, text.data(), n);
    return text.data();
}

std::string TarvelUtf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, NULL, NULL);
    return out;
}

std::wstring TarvelStartedIn() {
    const DeviceFolder& device = Device();
    return device.startedIn.empty() ? CurrentFolder() : device.startedIn;
}

std::wstring TarvelHomeFolder() {
    for (const WCHAR* name : {L"HOME", L"USERPROFILE"}) {
        std::wstring named = TarvelEnvironment(name);
        if (named.empty() || (named[0] != L'/' && !IsAbsolute(named))) continue;
        std::wstring folder = TarvelHostPath(named);
        DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return folder;
    }
    return TarvelStartedIn();
}

std::wstring TarvelHostPath(const std::wstring& path) {
    const DeviceFolder& device = Device();
    if (!path.empty() && path[0] == L'/') return FromUnix(path);
    if (IsAbsolute(path)) return path;
    return (device.startedIn.empty() ? CurrentFolder() : device.startedIn) + path;
}

void TarvelSetUpDevice() {
    DeviceFolder& device = Device();
    device.startedIn = CurrentFolder();
    std::wstring named = TarvelEnvironment(L"TARVEL_DEVICE");
    if (named.empty()) return;
    device.root = WithSlash(TarvelHostPath(named));
    device.present = true;
    // Rooted CE paths ("\Windows\cprog.exe") then name the device when it is a drive's root.
    if (!SetCurrentDirectoryW(device.root.c_str())) {
        fwprintf(stderr, L"TARVEL_DEVICE=%ls is no folder\n", named.c_str());
        return;
    }
    // The device's \Windows is on its search path, as on the device.
    std::wstring path = device.root + L"Windows;" + TarvelEnvironment(L"PATH");
    SetEnvironmentVariableW(L"PATH", path.c_str());
}

BOOL TarvelGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create) {
    const DeviceFolder& device = Device();
    if (!device.present || folder != CSIDL_PROGRAMS) return SHGetSpecialFolderPathW(owner, path, folder, create);
    // On a drive of its own the device's folders have their own rooted names.
    bool driveRoot = device.root.size() == 3 && device.root[1] == L':';
    std::wstring programs = (driveRoot ? L"\\" : device.root) + L"Windows\\Start Menu\\Programs";
    if (programs.size() >= MAX_PATH) return FALSE;
    CopyTextN(path, MAX_PATH, programs.c_str());
    return TRUE;
}
