// ReadRegistryString and WriteRegistryString: the options are REG_SZ values, and a value that is
// missing or does not fit is replaced by its default the first time it is read with one.
#include "shared/settings/settings_store.h"

namespace {

void CopyDefault(WCHAR* buffer, DWORD capacity, LPCWSTR defaultText) {
    if (capacity == 0) return;
    CopyTextN(buffer, capacity, defaultText != nullptr ? defaultText : TEXT(""));
}

void UseDefault(WCHAR* buffer, DWORD capacity, LPCWSTR subKey, LPCWSTR valueName, LPCWSTR defaultText) {
    // The write opens the key itself, so callers close theirs first. Its failure goes unnoticed,
    // and the caller still gets the default.
    WriteRegistryString(subKey, defaultText, valueName);
    CopyDefault(buffer, capacity, defaultText);
}

}  // namespace

void ReadRegistryString(WCHAR* buffer, DWORD capacity, LPCWSTR subKey, LPCWSTR valueName, LPCWSTR defaultText) {
    if (buffer == nullptr || capacity == 0) return;
    buffer[0] = 0;

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        if (defaultText == nullptr) return;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
            ERROR_SUCCESS) {
            CopyDefault(buffer, capacity, defaultText);
            return;
        }
        // A key just created holds no values, so the default is stored without a query. A key that
        // already existed after all is queried below like any other.
        if (disposition == REG_CREATED_NEW_KEY) {
            RegCloseKey(key);
            UseDefault(buffer, capacity, subKey, valueName, defaultText);
            return;
        }
    }

    // The size is in bytes on the way in and out. A value that does not fit fails with
    // ERROR_MORE_DATA and so ends in the default branch.
    DWORD cbData = capacity * sizeof(WCHAR);
    LONG status = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &cbData);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS) {
        // Stored data need not end in a terminator; the buffer always does.
        DWORD units = cbData / sizeof(WCHAR);
        // With capacity 32, a stored "1" and its terminator give 2 units, so buffer[2] is cleared;
        // a value of 32 units loses its last one to the terminator.
        buffer[units < capacity ? units : capacity - 1] = 0;
        return;
    }
    // A failed query may have left part of a value in the buffer.
    buffer[0] = 0;
    if (defaultText != nullptr) UseDefault(buffer, capacity, subKey, valueName, defaultText);
}

void WriteRegistryString(LPCWSTR subKey, LPCWSTR text, LPCWSTR valueName) {
    if (text == nullptr) return;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS) {
        return;
    }
    // The terminator counts in the size: "0" is stored as 4 bytes.
    DWORD cbData = static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR));
    RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), cbData);
    RegCloseKey(key);
}
