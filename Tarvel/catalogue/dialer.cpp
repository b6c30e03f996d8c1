#include "Tarvel/catalogue/launching.h"

#include "shared/settings/settings_store.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/message_map.h"

WCHAR dialerServiceTitle[DIALER_TITLE_CCH] = {};
BYTE dialerPresent = 0;

namespace {

// Reads without a default, so reading never writes the dialer's values; missing reads as empty.
void ReadDialerValue(WCHAR (&value)[128], const WCHAR* name) {
    ReadRegistryString(value, 128, DIALER_KEY, name, nullptr);
}

// "service%dtype" with k (counted from 1) is not empty when service k exists.
bool ServiceExists(LONG k) {
    WCHAR name[32];
    FormatText(name, TEXT("service%dtype"), static_cast<int>(k));
    WCHAR value[128];
    ReadDialerValue(value, name);
    return value[0] != 0;
}

// The current service number, counted from 0; false when "service" is missing or empty.
bool ReadServiceNumber(LONG* number) {
    WCHAR value[128];
    ReadDialerValue(value, DIALER_SERVICE_VALUE);
    if (value[0] == 0) return false;
    *number = _wtol(value);
    return true;
}

// n + k without overflow: a foreign value near the limit wraps like the device's arithmetic.
LONG Offset(LONG n, LONG k) { return static_cast<LONG>(static_cast<ULONG>(n) + static_cast<ULONG>(k)); }

}  // namespace

bool FindDialer(WCHAR (&path)[MAX_PATH]) {
    path[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DIALER_INSTALL_KEY, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        DWORD bytes = sizeof(path);
        LONG status = RegQueryValueExW(key, TEXT("InstallDir"), nullptr, nullptr, reinterpret_cast<BYTE*>(path),
                                       &bytes);
        RegCloseKey(key);
        // An install key without a readable folder names no dialer.
        if (status != ERROR_SUCCESS) {
            path[0] = 0;
            return false;
        }
        path[bytes / sizeof(WCHAR) < MAX_PATH ? bytes / sizeof(WCHAR) : MAX_PATH - 1] = 0;
    } else {
        // The folder "Callisk" beside the launcher's own folder.
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        path[MAX_PATH - 1] = 0;
        if (WCHAR* last = wcsrchr(path, '\\')) *last = 0;
        if (WCHAR* parent = wcsrchr(path, '\\')) parent[1] = 0;
        AppendText(path, TEXT("Callisk"));
    }
    AppendText(path, TEXT("\\Callisk.exe"));

    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

void StartDialer() {
    WCHAR path[MAX_PATH];
    const WCHAR* program = FindDialer(path) ? path : TEXT("cprog.exe");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        if (process.hThread != nullptr) CloseHandle(process.hThread);
        if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    }
}

void ReadServiceTitle() {
    LONG n = 0;
    if (!ReadServiceNumber(&n)) {
        dialerServiceTitle[0] = 0;
        return;
    }
    WCHAR name[32];
    FormatText(name, TEXT("service%dtitle"), static_cast<int>(Offset(n, 1)));
    WCHAR title[DIALER_TITLE_CCH];
    ReadRegistryString(title, DIALER_TITLE_CCH, DIALER_KEY, name, nullptr);
    CopyText(dialerServiceTitle, title);
}

bool ReadDialerPresent() { return ServiceExists(2); }

void NextService() {
    LONG n = 0;
    if (!ReadServiceNumber(&n)) {
        dialerServiceTitle[0] = 0;
        return;
    }
    LONG next = ServiceExists(Offset(n, 2)) ? Offset(n, 1) : 0;
    WCHAR text[32];
    FormatText(text, TEXT("%d"), static_cast<int>(next));
    // The title follows when the write comes back as WM_DIALERSERVICES.
    WriteRegistryString(DIALER_KEY, text, DIALER_SERVICE_VALUE);
}

LRESULT CALLBACK OnDialerServicesChange(HWND window, UINT, WPARAM, LPARAM lParam) {
    if (lParam & 1) {
        ReadServiceTitle();
        InvalidateRect(window, &screenLayout.statusRect, FALSE);
    }
    UpdateWindow(window);
    return 0;
}
