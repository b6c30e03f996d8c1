// The five categories: where their shortcuts come from and how their pages behave.
#pragma once

#include "win32.h"
#include "Tarvel/catalogue/shortcut_item.h"

struct AppSettings;

#define CATEGORY_OFFICE 0
#define CATEGORY_MULTIMEDIA 1
#define CATEGORY_APPLICATIONS 2
#define CATEGORY_CONNECTIONS 3
#define CATEGORY_SYSTEM 4
#define CATEGORY_COUNT 5

typedef LONG (*LoadItemsRoutine)(const ShortcutItem* parent, ItemSink sink, const AppSettings* settings);
typedef LONG (*GetTitleRoutine)(const ShortcutItem* item, WCHAR* out, int cchOut, const AppSettings* settings);
typedef LONG (*GetSectionKeyRoutine)(const ShortcutItem* item, WCHAR* out, int cchOut,
                                     const AppSettings* settings);
typedef LONG (*ActivateRoutine)(const ShortcutItem* item, FLOAT tapFraction, LONG* category,
                                const AppSettings* settings);
typedef LONG (*AddRoutine)();

struct CategoryDescriptor {
    const WCHAR* cacheFileName;  // in the program folder; none: the page is built in memory
    LONG parentCategory;         // given to the root frame beneath the page; -1: none
    LONG hasTabBar;              // only the low byte counts
    LoadItemsRoutine loadItems;
    GetTitleRoutine getTitle;
    GetSectionKeyRoutine getSectionKey;  // none in every row
    ActivateRoutine activate;
    AddRoutine add;
};

extern const CategoryDescriptor categoryTable[CATEGORY_COUNT];

// The title number each category's root-frame title item carries in its tag.
extern const LONG categoryTitleNumber[CATEGORY_COUNT];
// The AppSettings string that titles category c and names its Start-menu folder.
const WCHAR* CategoryTitle(const AppSettings* settings, int category);

LONG CopyItemName(const ShortcutItem* item, WCHAR* out, int cchOut, const AppSettings* settings);
LONG IgnoreAdd();

// The common loader: the sorted .lnk files of one Start-menu programs sub-folder. Returns 0.
LONG ScanStartMenuFolder(const WCHAR* folderName, ItemSink sink);
