#include "Tarvel/catalogue/launching.h"

LONG OpenItemWithShell(const ShortcutItem* item, FLOAT, LONG*, const AppSettings*) {
    // The record may come from a cache file without a terminator inside its field.
    WCHAR file[ITEM_TARGET_CCH];
    CopyTextBounded(file, ITEM_TARGET_CCH, item->target, ITEM_TARGET_CCH);

    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.lpVerb = TEXT("Open");
    info.lpFile = file;
    info.lpParameters = TEXT("");
    info.nShow = SW_SHOW;
    ShellExecuteExW(&info);
    return 0;
}
