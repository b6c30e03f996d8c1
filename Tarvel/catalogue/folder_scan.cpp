#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/file_name_list.h"

LONG ScanStartMenuFolder(const WCHAR* folderName, ItemSink sink) {
    // One template for every file: bytes after a shorter text keep the tail of the one before,
    // as in the device's own cache files.
    ShortcutItem item = {};
    item.tag = 1;
    item.kind = 1;

    WCHAR programs[MAX_PATH];
    if (!SHGetSpecialFolderPath(nullptr, programs, CSIDL_PROGRAMS, FALSE)) programs[0] = 0;
    WCHAR folder[MAX_PATH];
    CopyText(folder, programs);
    AppendText(folder, TEXT("\\"));
    AppendText(folder, folderName);
    AppendText(folder, TEXT("\\"));

    FileNameList list;
    BuildFileNameList(&list, folder, TEXT("*.lnk"));
    for (LONG i = 0; i < FileNameCount(&list); ++i) {
        const WCHAR* fileName = FileNameAt(&list, i);
        CopyText(item.name, fileName);
        bool skipped = CompareStringW(LOCALE_NEUTRAL, NORM_IGNORECASE, item.name, -1, TEXT("icon.lnk"), -1) ==
                       CSTR_EQUAL;
        size_t length = wcslen(item.name);
        item.name[length >= 4 ? length - 4 : 0] = 0;
        CopyText(item.target, folder);
        AppendText(item.target, fileName);
        if (!skipped) sink(&item);
    }
    FreeFileNameList(&list);
    return 0;
}
