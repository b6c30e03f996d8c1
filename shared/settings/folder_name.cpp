#include "shared/settings/settings_store.h"

namespace {

// Names the file systems of the device's platform refuse whatever their extension.
const char* const RESERVED_NAMES[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                      "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                      "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

WCHAR FolderCharacter(WCHAR c) {
    if (c < 0x20) return static_cast<WCHAR>(0x2400 + c);
    switch (c) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
        return static_cast<WCHAR>(c + 0xFEE0);
    default: return c;
    }
}

bool IsReservedName(const WCHAR* name, size_t length) {
    size_t stem = 0;
    while (stem < length && name[stem] != '.') ++stem;
    while (stem > 0 && name[stem - 1] == ' ') --stem;
    for (const char* reserved : RESERVED_NAMES) {
        size_t i = 0;
        while (i < stem && reserved[i] != 0) {
            WCHAR c = name[i];
            if (c >= 'a' && c <= 'z') c = static_cast<WCHAR>(c - 'a' + 'A');
            if (c != static_cast<WCHAR>(reserved[i])) break;
            ++i;
        }
        if (i == stem && reserved[i] == 0) return true;
    }
    return false;
}

}  // namespace

void CategoryFolderName(WCHAR (&folder)[CATEGORY_FOLDER_LIMIT + 1], const WCHAR* title, int category) {
    size_t length = 0;
    bool fits = true;
    // A record filled by hand may leave a title unset: no folder of its own.
    if (title == nullptr) title = TEXT("");
    for (const WCHAR* c = title; *c != 0; ++c) {
        if (length == CATEGORY_FOLDER_LIMIT) {
            fits = false;
            break;
        }
        folder[length++] = FolderCharacter(*c);
    }
    while (length > 0 && (folder[length - 1] == '.' || folder[length - 1] == ' ')) --length;
    folder[length] = 0;
    if (!fits || length == 0 || IsReservedName(folder, length)) CopyText(folder, DefaultCategoryTitle(category));
}
