#include "Tarvel/catalogue/categories.h"

#include "shared/settings/settings_store.h"
#include "Tarvel/catalogue/launching.h"

namespace {

// Each category's loader is the common folder scan of the folder its title names.
LONG ScanCategoryFolder(const WCHAR* title, int category, ItemSink sink) {
    WCHAR folder[CATEGORY_FOLDER_LIMIT + 1];
    CategoryFolderName(folder, title, category);
    return ScanStartMenuFolder(folder, sink);
}
LONG LoadOffice(const ShortcutItem*, ItemSink sink, const AppSettings* settings) {
    return ScanCategoryFolder(settings->officeTitle, CATEGORY_OFFICE, sink);
}
LONG LoadMultimedia(const ShortcutItem*, ItemSink sink, const AppSettings* settings) {
    return ScanCategoryFolder(settings->multimediaTitle, CATEGORY_MULTIMEDIA, sink);
}
LONG LoadApplications(const ShortcutItem*, ItemSink sink, const AppSettings* settings) {
    return ScanCategoryFolder(settings->applicationsTitle, CATEGORY_APPLICATIONS, sink);
}
LONG LoadConnections(const ShortcutItem*, ItemSink sink, const AppSettings* settings) {
    return ScanCategoryFolder(settings->connectionsTitle, CATEGORY_CONNECTIONS, sink);
}
LONG LoadSystem(const ShortcutItem*, ItemSink sink, const AppSettings* settings) {
    return ScanCategoryFolder(settings->systemTitle, CATEGORY_SYSTEM, sink);
}

}  // namespace

// The row order must follow the CATEGORY_ numbers, because nothing in a row says which category it
// belongs to.
const CategoryDescriptor categoryTable[CATEGORY_COUNT] = {
    /* 0 */ {TEXT("sOffice.dat"), -1, 1, LoadOffice, CopyItemName, nullptr, OpenItemWithShell, IgnoreAdd},
    /* 1 */ {TEXT("sMedia.dat"), -1, 1, LoadMultimedia, CopyItemName, nullptr, OpenItemWithShell, IgnoreAdd},
    /* 2 */ {TEXT("sApps.dat"), -1, 1, LoadApplications, CopyItemName, nullptr, OpenItemWithShell, IgnoreAdd},
    /* 3 */ {TEXT("sConn.dat"), -1, 1, LoadConnections, CopyItemName, nullptr, OpenItemWithShell, IgnoreAdd},
    /* 4 */ {TEXT("sSys.dat"), -1, 1, LoadSystem, CopyItemName, nullptr, OpenItemWithShell, IgnoreAdd},
};

// Title numbers differ from category numbers: applications is category 2 but has title number 0.
const LONG categoryTitleNumber[CATEGORY_COUNT] = {1, 2, 0, 3, 4};

const WCHAR* CategoryTitle(const AppSettings* settings, int category) {
    switch (category) {
    case CATEGORY_OFFICE: return settings->officeTitle;
    case CATEGORY_MULTIMEDIA: return settings->multimediaTitle;
    case CATEGORY_APPLICATIONS: return settings->applicationsTitle;
    case CATEGORY_CONNECTIONS: return settings->connectionsTitle;
    case CATEGORY_SYSTEM: return settings->systemTitle;
    // An unknown category still yields a valid pointer, not null.
    default: return TEXT("");
    }
}

LONG CopyItemName(const ShortcutItem* item, WCHAR* out, int cchOut, const AppSettings*) {
    // This test must precede the cast, which would turn a negative size into a huge one.
    if (cchOut <= 0) return 0;
    CopyTextBounded(out, static_cast<size_t>(cchOut), item->name, ITEM_NAME_CCH);
    return 0;
}

LONG IgnoreAdd() { return 0; }
