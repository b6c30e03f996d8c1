// The records of the page on screen, and the per-category cache files they are read from.
#pragma once

#include "win32.h"
#include "Tarvel/catalogue/shortcut_item.h"

struct AppSettings;
struct CategoryDescriptor;

// Room of a page built in memory; it grows by this many records when a loader gives more.
#define IN_MEMORY_PAGE_RECORDS 32
// The most records a page holds (10.3 MiB): a loader's records past it are dropped, and a larger
// cache file is not one this launcher wrote.
#define MAX_PAGE_RECORDS 16384

struct ItemStore {
    HANDLE heap;  // private, created at the first reset, never destroyed
    ShortcutItem* records;
    LONG count;
    LONG capacity;      // records the block has room for
    DWORD pageSerial;   // counts the resets, so that what is kept per page can tell a new page
    HANDLE cacheFile;   // open while a cache file is written
    WCHAR cachePath[MAX_PATH];
    // While a cache file is written: the name it is written under until it is whole, whether a
    // write failed, and the scan's records, which become the page when the file cannot be had.
    WCHAR writingPath[MAX_PATH];
    BOOL writeFailed;
    ShortcutItem* scanned;
    LONG scannedCount;
    LONG scannedCapacity;
};

extern ItemStore itemStore;

LONG LoadPage(const ShortcutItem* parent, const CategoryDescriptor* descriptor, const AppSettings* settings,
              BOOL useCache);
void ResetStore();
void AppendItemToStore(const ShortcutItem* item);
void WriteItemToCache(const ShortcutItem* item);
void CopyItem(LONG index, ShortcutItem* out);
void SelectItem(LONG index, ShortcutItem* out);
void CopySelectedItem(ShortcutItem* out);
