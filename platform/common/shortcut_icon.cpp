#include "win32.h"

#include <string>

#include "platform/common/shortcut.h"

bool ReadShortcutIcon(const WCHAR* shortcutFile, WCHAR* icon, size_t cchIcon) {
    if (cchIcon > 0) icon[0] = 0;
    HANDLE file = CreateFileW(shortcutFile, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    // One byte more than a shortcut may hold tells a larger file, which is none.
    std::string bytes(MAX_SHORTCUT_BYTES + 1, '\0');
    DWORD read = 0;
    BOOL ok = ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, NULL);
    CloseHandle(file);
    if (!ok || read > MAX_SHORTCUT_BYTES) return false;
    bytes.resize(read);
    ShortcutParts parts;
    auto none = [](const ShortcutString&) { return false; };
    if (!ParseShortcut(bytes, none, &parts) || parts.icon.empty()) return false;
    // An icon the shell names by resource ("app.exe,-101") is no picture file.
    size_t comma = parts.icon.rfind(TEXT(','));
    if (comma != ShortcutString::npos) {
        size_t i = comma + 1;
        if (i < parts.icon.size() && parts.icon[i] == TEXT('-')) ++i;
        if (i < parts.icon.size() && parts.icon.find_first_not_of(TEXT("0123456789"), i) == ShortcutString::npos)
            return false;
    }
    // A path cut short names another file.
    if (!CopyTextN(icon, cchIcon, parts.icon.c_str())) {
        if (cchIcon > 0) icon[0] = 0;
        return false;
    }
    return true;
}
