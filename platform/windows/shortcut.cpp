// How the device starts programs: its text shortcuts, and bare program names found where the
// device looks for them.
#define TARVEL_PLATFORM_CALLS
#include "win32.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/shortcut.h"
#include "platform/windows/run_setup.h"

namespace {

const int MAX_SHORTCUT_DEPTH = 4;  // a shortcut to a shortcut to ...: a loop ends here

bool StartsWithNoCase(const std::wstring& text, const WCHAR* prefix) {
    size_t n = wcslen(prefix);
    return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

bool EndsWithNoCase(const std::wstring& text, const WCHAR* suffix) {
    size_t n = wcslen(suffix);
    return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, suffix) == 0;
}

bool IsWebAddress(const std::wstring& text) {
    return StartsWithNoCase(text, L"http:") || StartsWithNoCase(text, L"https:") || StartsWithNoCase(text, L"mailto:");
}

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool IsFile(const std::wstring& path) {
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file a shortcut's target names, found as the host layer finds it: a host path ("/..."), a
// path as written, or a bare program name in the device's \Windows or its root, with ".exe" when
// the name has no extension. Empty when there is none.
std::wstring FindTarget(const std::wstring& name) {
    if (name.empty()) return std::wstring();
    if (name[0] == L'/') {
        std::wstring path = TarvelHostPath(name);
        return Attributes(path) != INVALID_FILE_ATTRIBUTES ? path : std::wstring();
    }
    if (Attributes(name) != INVALID_FILE_ATTRIBUTES) return name;
    std::vector<std::wstring> candidates;
    if (name.find_first_of(L"\\/") == std::wstring::npos) {
        candidates.push_back(L"\\Windows\\" + name);
        candidates.push_back(L"\\" + name);
    } else {
        candidates.push_back(name);
    }
    size_t separator = name.find_last_of(L"\\/");
    bool hasExtension = name.find(L'.', separator == std::wstring::npos ? 0 : separator + 1) != std::wstring::npos;
    for (const std::wstring& candidate : candidates) {
        if (IsFile(candidate)) return candidate;
        if (!hasExtension && IsFile(candidate + L".exe")) return candidate + L".exe";
    }
    return std::wstring();
}

// The file's bytes, one more than a shortcut may hold when it is larger; false when it cannot be
// read.
bool ReadShortcutBytes(const std::wstring& file, std::string* bytes) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bytes->assign(MAX_SHORTCUT_BYTES + 1, '\0');
    DWORD read = 0;
    BOOL ok = ReadFile(handle, &(*bytes)[0], static_cast<DWORD>(bytes->size()), &read, NULL);
    CloseHandle(handle);
    bytes->resize(ok ? read : 0);
    return ok != FALSE;
}

// A shortcut that starts nothing is told on standard error in the host's words: "Tarvel.exe:
// cannot start Name: why", Name being the shortcut's file name without ".lnk".
void TellFailedStart(const std::wstring& shortcut, const std::wstring& reason) {
    WCHAR module[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, module, MAX_PATH);
    std::wstring program = module, title = shortcut;
    program = program.substr(program.find_last_of(L"\\/") + 1);
    title = title.substr(title.find_last_of(L"\\/") + 1);
    title.resize(title.size() - 4);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", TarvelUtf8(program).c_str(), TarvelUtf8(title).c_str(),
                 TarvelUtf8(reason).c_str());
    std::fflush(stderr);
}

// The platform's own binary shortcuts begin with their header's size, 0x4C, and its class id.
bool IsBinaryShortcut(const std::string& bytes) {
    static const unsigned char HEADER[] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0};
    return bytes.size() >= sizeof HEADER && bytes.compare(0, sizeof HEADER, reinterpret_cast<const char*>(HEADER),
                                                          sizeof HEADER) == 0;
}

}  // namespace

BOOL TarvelCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                          LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information) {
    WCHAR found[MAX_PATH];
    if (application != NULL && wcspbrk(application, L"\\/:") == NULL &&
        GetFileAttributesW(application) == INVALID_FILE_ATTRIBUTES) {
        // The search path holds the device's \Windows (see device_folder.cpp).
        DWORD n = SearchPathW(NULL, application, NULL, MAX_PATH, found, NULL);
        if (n > 0 && n < MAX_PATH) application = found;
    }
    std::wstring home = TarvelHomeFolder();
    if (folder == NULL) folder = home.c_str();
    return CreateProcessW(application, commandLine, processAttributes, threadAttributes, inheritHandles, flags,
                          environment, folder, startup, information);
}

BOOL TarvelShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (info == NULL || info->lpFile == NULL) return ShellExecuteExW(info);
    SHELLEXECUTEINFOW copy = *info;
    // No one is there to answer the shell's error boxes in a scripted run.
    if (!TarvelEnvironment(L"TARVEL_SCRIPT").empty()) copy.fMask |= SEE_MASK_FLAG_NO_UI;
    // A text shortcut starts its target with its arguments before the caller's, as on the host.
    std::wstring file = info->lpFile;
    std::wstring parameters = info->lpParameters != NULL ? info->lpParameters : L"";
    bool isShortcut = EndsWithNoCase(file, L".lnk");
    for (int depth = 0; EndsWithNoCase(file, L".lnk"); ++depth) {
        std::string bytes;
        if (!ReadShortcutBytes(file, &bytes) || IsBinaryShortcut(bytes)) break;
        ShortcutParts shortcut;
        auto exists = [](const std::wstring& candidate) { return !FindTarget(candidate).empty(); };
        std::wstring target;
        if (depth < MAX_SHORTCUT_DEPTH && bytes.size() <= MAX_SHORTCUT_BYTES && ParseShortcut(bytes, exists, &shortcut)) {
            // A host's desktop entry is nothing this build can start: as a missing program.
            std::wstring id;
            if (!DesktopEntryOfTarget(shortcut.target, &id))
                target = IsWebAddress(shortcut.target) ? shortcut.target : FindTarget(shortcut.target);
        }
        if (target.empty()) {
            std::wstring id;
            if (depth >= MAX_SHORTCUT_DEPTH)
                TellFailedStart(info->lpFile, L"its shortcuts lead round in a loop");
            else if (shortcut.target.empty())
                TellFailedStart(info->lpFile, L"the shortcut " + file + L" cannot be read or names nothing");
            else if (DesktopEntryOfTarget(shortcut.target, &id))
                TellFailedStart(info->lpFile, shortcut.target + L" is a desktop entry, which this build cannot start");
            else
                TellFailedStart(info->lpFile, shortcut.target + L" is not there");
            info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_FNF));
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        file = target;
        if (!parameters.empty() && !shortcut.arguments.empty()) shortcut.arguments += L' ';
        parameters = shortcut.arguments + parameters;
    }
    copy.lpFile = file.c_str();
    copy.lpParameters = parameters.c_str();
    std::wstring home = TarvelHomeFolder();
    if (copy.lpDirectory == NULL) copy.lpDirectory = home.c_str();
    BOOL started = ShellExecuteExW(&copy);
    if (!started && isShortcut) {
        DWORD error = GetLastError();
        TellFailedStart(info->lpFile, file + (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                                                  ? L" is not there" : L" cannot be run"));
        SetLastError(error);
    }
    info->hInstApp = copy.hInstApp;
    info->hProcess = copy.hProcess;
    return started;
}
