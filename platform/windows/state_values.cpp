/*
 * Reads one registry value, a number or a text, and reports failure as an HRESULT. A failed number
 * read leaves the caller's variable as it was, while a failed text read leaves an empty string
 * once the buffer arguments have been accepted.
 */
#include "win32.h"

#include <vector>

HRESULT RegistryGetDWORD(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD* data) {
    if (data == NULL) return E_INVALIDARG;
    HKEY key = NULL;
    LONG error = RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    error = RegQueryValueExW(key, valueName, NULL, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    // The size alone does not prove a number: the text "1" with its terminator also takes 4 bytes.
    if (type != REG_DWORD || size != sizeof value) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    *data = value;
    return S_OK;
}

// A value longer than the caller's buffer comes back cut to it and terminated, as the host layer
// does, so that both builds show the same text.
HRESULT RegistryGetString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, LPWSTR data, UINT cchData) {
    if (data == NULL || cchData == 0) return E_INVALIDARG;
    data[0] = 0;
    HKEY key = NULL;
    LONG error = RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    DWORD type = 0;
    DWORD size = 0;
    error = RegQueryValueExW(key, valueName, NULL, &type, NULL, &size);
    std::vector<WCHAR> text;
    if (error == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Registry text may be stored without a terminator, so one zero character is added: 10
        // bytes give 5 characters plus 1. REG_EXPAND_SZ text keeps its %names% unexpanded.
        text.assign(size / sizeof(WCHAR) + 1, 0);
        error = RegQueryValueExW(key, valueName, NULL, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    } else if (error == ERROR_SUCCESS) {
        error = ERROR_INVALID_DATA;
    }
    RegCloseKey(key);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    CopyTextBounded(data, cchData, text.data(), text.size());
    return S_OK;
}
