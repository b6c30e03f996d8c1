// ShellExecuteExW: a shortcut starts its target, a desktop entry is started as the desktop starts
// it, a web address goes to the desktop's opener, a program is started, a document is handed to
// the opener. Nothing is ever given to a shell: the opener receives the address or path as one
// argument. A shortcut that starts nothing is told (failed_start.h).
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/api/shell.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"
#include "desktop_entry.h"
#include "failed_start.h"
#include "process.h"
#include "shortcut.h"

namespace {

constexpr int MAX_SHORTCUT_DEPTH = 4;  // a shortcut to a shortcut to ...: a loop ends here
constexpr intptr_t SE_ERR_FNF = 2;
constexpr intptr_t SE_ERR_PNF = 3;
constexpr intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr intptr_t SHELL_SUCCESS = 33;  // any value above 32

bool StartsWithNoCase(const std::u16string& text, const char16_t* prefix) {
    size_t n = wcslen(prefix);
    return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

bool IsWebAddress(const std::u16string& text) {
    return StartsWithNoCase(text, u"http:") || StartsWithNoCase(text, u"https:") || StartsWithNoCase(text, u"mailto:");
}

bool EndsWithNoCase(const std::u16string& text, const char16_t* suffix) {
    size_t n = wcslen(suffix);
    return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, suffix) == 0;
}

// A host path for a device path or for a host path beginning with "/"; empty when missing.
std::string ResolveExisting(const std::u16string& name) {
    if (name.empty()) return {};
    std::string host;
    if (name[0] == u'/') host = HostToUtf8(name.c_str());
    else if (!HostMapDevicePath(name.c_str(), &host)) return {};
    struct stat info;
    if (stat(host.c_str(), &info) == 0) return host;
    // A bare program name, as CreateProcessW looks it up.
    return HostFindProgram(name);
}

std::vector<std::string> Utf8Arguments(const std::u16string& parameters) {
    std::vector<std::string> arguments;
    for (const std::u16string& argument : HostSplitArguments(parameters)) arguments.push_back(HostToUtf8(argument.c_str()));
    return arguments;
}

std::string Utf8(const std::u16string& text) { return HostToUtf8(text.c_str()); }

// A start that cannot be made: the error for the caller and the reason for the user.
bool Fail(DWORD error, const std::string& reason, std::string* failure) {
    SetLastError(error);
    *failure = reason;
    return false;
}

bool Spawned(HANDLE process, const std::string& what, std::string* failure, HANDLE* started) {
    *started = process;
    if (process != nullptr) return true;
    DWORD error = GetLastError();
    return Fail(error, what + (error == ERROR_FILE_NOT_FOUND ? " is not there" : " cannot be run"), failure);
}

bool OpenWithDesktop(const std::string& what, std::string* failure, HANDLE* process) {
    return Spawned(HostSpawn("xdg-open", {what}, std::string(), true, nullptr), "the desktop's opener (xdg-open)",
                   failure, process);
}

// Starts what file names; title is the shortcut's name the user tapped, for a failure's words.
bool Open(const std::u16string& file, const std::u16string& parameters, const std::string& folder, int depth,
          const std::string& title, std::string* failure, HANDLE* process) {
    *process = nullptr;
    if (IsWebAddress(file)) return OpenWithDesktop(Utf8(file), failure, process);
    if (file.compare(0, wcslen(DESKTOP_ENTRY_SCHEME), DESKTOP_ENTRY_SCHEME) == 0) {  // see platform/common/shortcut.h
        std::u16string id;
        if (!DesktopEntryOfTarget(file, &id))
            return Fail(ERROR_FILE_NOT_FOUND, Utf8(file) + " names no desktop entry", failure);
        return HostStartDesktopEntry(Utf8(id), Utf8Arguments(parameters), title, process, failure);
    }
    std::string host = ResolveExisting(file);
    if (host.empty()) return Fail(ERROR_FILE_NOT_FOUND, Utf8(file) + " is not there", failure);
    struct stat info;
    stat(host.c_str(), &info);
    if (S_ISREG(info.st_mode) && EndsWithNoCase(file, u".lnk")) {
        if (depth >= MAX_SHORTCUT_DEPTH) return Fail(ERROR_FILE_NOT_FOUND, "its shortcuts lead round in a loop", failure);
        ShortcutParts shortcut;
        auto exists = [](const std::u16string& candidate) { return !ResolveExisting(candidate).empty(); };
        if (!HostReadShortcut(host, exists, &shortcut))
            return Fail(ERROR_FILE_NOT_FOUND, "the shortcut " + Utf8(file) + " cannot be read or names nothing", failure);
        std::u16string arguments = shortcut.arguments;
        if (!parameters.empty()) arguments += (arguments.empty() ? u"" : u" ") + parameters;
        return Open(shortcut.target, arguments, folder, depth + 1, title, failure, process);
    }
    // A program is started (a ".exe" that cannot run fails, rather than being opened as a document).
    if (S_ISREG(info.st_mode) && (access(host.c_str(), X_OK) == 0 || EndsWithNoCase(file, u".exe"))) {
        // Without a folder of its own the program works in the user's home.
        return Spawned(HostSpawn(host, Utf8Arguments(parameters), folder, false, nullptr), host, failure, process);
    }
    return OpenWithDesktop(host, failure, process);
}

// What the user tapped: the shortcut's file name without its folder and ".lnk".
std::string TitleOf(const std::u16string& file) {
    size_t slash = file.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? file : file.substr(slash + 1);
    return Utf8(name.substr(0, name.size() - 4));
}

}  // namespace

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
    if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOW) || info->lpFile == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    std::u16string file = info->lpFile;
    while (!file.empty() && (file.back() == u' ' || file.back() == u'\t')) file.pop_back();
    size_t first = file.find_first_not_of(u" \t");
    file = first == std::u16string::npos ? u"" : file.substr(first);
    std::u16string parameters = info->lpParameters != nullptr ? info->lpParameters : u"";
    std::string folder;
    if (info->lpDirectory != nullptr && info->lpDirectory[0] != 0) {
        folder = ResolveExisting(info->lpDirectory);
        struct stat folderInfo;
        if (folder.empty() || stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
            info->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_PNF);
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
    }
    bool shortcut = EndsWithNoCase(file, u".lnk");
    std::string title = shortcut ? TitleOf(file) : Utf8(file);
    std::string failure;
    HANDLE process = nullptr;
    if (!Open(file, parameters, folder, 0, title, &failure, &process)) {
        DWORD error = GetLastError();
        if (shortcut) HostTellFailedStart(title, failure);
        SetLastError(error);
        info->hInstApp = reinterpret_cast<HINSTANCE>(error == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF);
        return FALSE;
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(SHELL_SUCCESS);
    // A start over D-Bus has no process of its own.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = process;
    else if (process != nullptr) CloseHandle(process);
    return TRUE;
}
