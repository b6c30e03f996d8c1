// Files beside the running program: its skins, language files and cache files.
#include "shared/settings/settings_store.h"

void MakeProgramPath(WCHAR* out, LPCWSTR name, LPCWSTR extension) {
    DWORD length = GetModuleFileNameW(nullptr, out, MAX_PATH);
    // A path too long for the buffer returns MAX_PATH, so the terminator goes into the last slot;
    // a failure returns 0 and leaves no folder.
    if (length >= MAX_PATH) length = MAX_PATH - 1;
    out[length] = 0;
    WCHAR* lastSlash = wcsrchr(out, TEXT('\\'));
    if (lastSlash != nullptr) {
        lastSlash[1] = 0;
    } else {
        out[0] = 0;
    }
    AppendTextN(out, MAX_PATH, name != nullptr ? name : TEXT(""));
    if (extension != nullptr) {
        AppendTextN(out, MAX_PATH, TEXT("."));
        AppendTextN(out, MAX_PATH, extension);
    }
}

void ResolveSettingPath(WCHAR* out, LPCWSTR value, LPCWSTR extension) {
    if (value[0] == TEXT('\\')) {
        CopyTextN(out, MAX_PATH, value);
    } else {
        // "default" with "png" becomes default.png beside the program.
        MakeProgramPath(out, value, extension);
    }
}
