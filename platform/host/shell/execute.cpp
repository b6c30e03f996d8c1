// ShellExecuteExW: a shortcut starts its target, a web address goes to the desktop's opener, a
// program is started, a document is handed to the opener. Nothing is ever given to a shell: the
// opener receives the address or path as one argument.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/api/shell.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"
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

HANDLE OpenWithDesktop(const std::string& what) {
    return HostSpawn("xdg-open", {what}, std::string(), true, nullptr);
}

HANDLE Open(const std::u16string& file, const std::u16string& parameters, const std::string& folder, int depth) {
    if (IsWebAddress(file)) return OpenWithDesktop(HostToUtf8(file.c_str()));
    std::string host = ResolveExisting(file);
    if (host.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    struct stat info;
    stat(host.c_str(), &info);
    if (S_ISREG(info.st_mode) && EndsWithNoCase(file, u".lnk")) {
        if (depth >= MAX_SHORTCUT_DEPTH) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        ShortcutParts shortcut;
        auto exists = [](const std::u16string& candidate) { return !ResolveExisting(candidate).empty(); };
        if (!HostReadShortcut(host, exists, &shortcut)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        std::u16string arguments = shortcut.arguments;
        if (!parameters.empty()) arguments += (arguments.empty() ? u"" : u" ") + parameters;
        return Open(shortcut.target, arguments, folder, depth + 1);
    }
    // A program is started (a ".exe" that cannot run fails, rather than being opened as a document).
    if (S_ISREG(info.st_mode) && (access(host.c_str(), X_OK) == 0 || EndsWithNoCase(file, u".exe"))) {
        std::vector<std::string> arguments;
        for (const std::u16string& argument : HostSplitArguments(parameters)) arguments.push_back(HostToUtf8(argument.c_str()));
        // Without a folder of its own the program works in the caller's, as the platform starts it.
        return HostSpawn(host, arguments, folder, false, nullptr);
    }
    return OpenWithDesktop(host);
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
    HANDLE process = Open(file, parameters, folder, 0);
    if (process == nullptr) {
        DWORD error = GetLastError();
        info->hInstApp = reinterpret_cast<HINSTANCE>(error == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF);
        return FALSE;
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(SHELL_SUCCESS);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = process;
    else CloseHandle(process);
    return TRUE;
}
