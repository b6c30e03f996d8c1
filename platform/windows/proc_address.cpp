#include "win32.h"

// CE names entry points in UTF-16; desktop Windows exports them in ANSI.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
    char name[256];
    int n = WideCharToMultiByte(CP_ACP, 0, procName, -1, name, sizeof name, NULL, NULL);
    if (n <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    return GetProcAddress(module, name);
}
