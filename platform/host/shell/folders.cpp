// The device's special folders.
#include <string>

#include "platform/host/api/kernel.h"
#include "platform/common/text.h"
#include "platform/host/api/shell.h"
#include "platform/host/internal/device.h"

namespace {

// Looks up a folder number in a fixed table, copies its device path to the caller and, on request,
// creates the folder. An unlisted number gives an empty path and an error.
struct SpecialFolder {
    int csidl;
    const WCHAR* path;
};

const SpecialFolder SPECIAL_FOLDERS[] = {
    {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
    {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
    {CSIDL_STARTUP, u"\\Windows\\StartUp"},
    {CSIDL_PERSONAL, u"\\My Documents"},
    {CSIDL_WINDOWS, u"\\Windows"},
    {CSIDL_PROGRAM_FILES, u"\\Program Files"},
};

void CreateFolders(const WCHAR* path) {
    std::u16string partial;
    for (const WCHAR* p = path;; ++p) {
        // The leading backslash creates nothing, as partial is still empty. \Windows\StartUp then
        // makes \Windows before \Windows\StartUp; a level that already exists doesn't stop the
        // walk.
        if ((*p == u'\\' || *p == 0) && !partial.empty()) CreateDirectoryW(partial.c_str(), nullptr);
        if (*p == 0) break;
        partial += *p;
    }
}

}  // namespace

BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int csidl, BOOL create) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const SpecialFolder& folder : SPECIAL_FOLDERS) {
        // Only the low byte selects the folder; higher bits are ignored.
        if (folder.csidl != (csidl & 0xFF)) continue;
        CopyTextN(path, MAX_PATH, folder.path);
        if (create) CreateFolders(folder.path);
        return TRUE;
    }
    path[0] = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
