// How the device starts programs: its text shortcuts, and bare program names found where the
// device looks for them.
#define TARVEL_PLATFORM_CALLS
#include "win32.h"

#include <string>
#include <vector>

#include "platform/windows/run_setup.h"

namespace {

// The device's shortcuts are short texts; anything longer is not one.
const DWORD SHORTCUT_MAX_BYTES = 4096;

// The length test comes first so that the pointer never starts before the name. For "a.lnk", n is
// 5 and the comparison starts at offset 1, ignoring case.
bool EndsWithLnk(const WCHAR* file) {
    size_t n = wcslen(file);
    return n >= 4 && _wcsicmp(file + n - 4, L".lnk") == 0;
}

// Reads "length#target arguments", the target quoted when it holds blanks.
bool ReadShortcut(const WCHAR* file, std::wstring* target, std::wstring* arguments) {
    HANDLE handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) return false;
    std::vector<char> bytes(SHORTCUT_MAX_BYTES + 1, 0);
    DWORD read = 0;
    BOOL ok = ReadFile(handle, bytes.data(), SHORTCUT_MAX_BYTES, &read, NULL);
    CloseHandle(handle);
    // A read that fills the limit may have left more of the file behind, so 4096 bytes or more are
    // refused and 4095 is the longest text taken.
    if (!ok || read == 0 || read >= SHORTCUT_MAX_BYTES) return false;
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(read), NULL, 0);
    std::wstring text(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(read), &text[0], n);
    size_t hash = text.find(L'#');
    // The first character that is not a digit must be the "#" itself, with at least one digit
    // before it. The number is not compared with the text's length, so "1#calc.exe" and
    // "8#calc.exe" give the same target.
    if (hash == std::wstring::npos || hash == 0 || text.find_first_not_of(L"0123456789") != hash) return false;
    std::wstring command = text.substr(hash + 1);
    // When only blanks follow the "#", find_last_not_of gives npos, and npos + 1 is 0, so the
    // whole text is erased and the next test refuses it.
    command.erase(command.find_last_not_of(L" \t\r\n") + 1);
    if (command.empty()) return false;
    size_t end;
    if (command[0] == L'"') {
        end = command.find(L'"', 1);
        if (end == std::wstring::npos) return false;
        *target = command.substr(1, end - 1);
        ++end;
    } else {
        // Without a blank, end is npos: substr takes the whole text as the target, and the
        // comparison with size() below leaves the arguments empty.
        end = command.find_first_of(L" \t");
        *target = command.substr(0, end);
    }
    *arguments = end < command.size() ? command.substr(command.find_first_not_of(L" \t", end) == std::wstring::npos
                                                           ? command.size()
                                                           : command.find_first_not_of(L" \t", end))
                                      : std::wstring();
    return !target->empty();
}

}  // namespace

BOOL TarvelCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                          LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information) {
    WCHAR found[MAX_PATH];
    // CreateProcessW does not search the path for an application name, so a bare name that does
    // not exist in the current folder is looked up here. A name with a slash or colon is passed on
    // as it is.
    if (application != NULL && wcspbrk(application, L"\\/:") == NULL &&
        GetFileAttributesW(application) == INVALID_FILE_ATTRIBUTES) {
        // The search path holds the device's \Windows (see device_folder.cpp).
        DWORD n = SearchPathW(NULL, application, NULL, MAX_PATH, found, NULL);
        if (n > 0 && n < MAX_PATH) application = found;
    }
    std::wstring startedIn = TarvelStartedIn();
    if (folder == NULL) folder = startedIn.c_str();
    return CreateProcessW(application, commandLine, processAttributes, threadAttributes, inheritHandles, flags,
                          environment, folder, startup, information);
}

BOOL TarvelShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (info == NULL || info->lpFile == NULL) return ShellExecuteExW(info);
    SHELLEXECUTEINFOW copy = *info;
    // No one is there to answer the shell's error boxes in a scripted run.
    if (!TarvelEnvironment(L"TARVEL_SCRIPT").empty()) copy.fMask |= SEE_MASK_FLAG_NO_UI;
    std::wstring target, arguments;
    // A .lnk that is not in the device's text form, such as the desktop's own binary kind, fails
    // to parse and goes to the shell unchanged.
    if (EndsWithLnk(info->lpFile) && ReadShortcut(info->lpFile, &target, &arguments)) {
        copy.lpFile = target.c_str();
        if (copy.lpParameters == NULL || copy.lpParameters[0] == 0) copy.lpParameters = arguments.c_str();
    }
    std::wstring startedIn = TarvelStartedIn();
    if (copy.lpDirectory == NULL) copy.lpDirectory = startedIn.c_str();
    BOOL started = ShellExecuteExW(&copy);
    // The shell wrote its results into the copy, so they are handed back to the caller's
    // structure, even after a failure.
    info->hInstApp = copy.hInstApp;
    info->hProcess = copy.hProcess;
    return started;
}
