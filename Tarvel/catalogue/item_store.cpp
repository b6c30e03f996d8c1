#include "Tarvel/catalogue/item_store.h"

#include <cstring>

#include "shared/settings/settings_store.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/interaction/list_geometry.h"

ItemStore itemStore = {};

namespace {

// Records on their way to the cache file, written in blocks rather than one call per record.
const DWORD WRITE_BLOCK_RECORDS = 32;
BYTE writeBlock[WRITE_BLOCK_RECORDS * SHORTCUT_ITEM_SIZE];
DWORD writeBlockUsed = 0;
// Records the loader has given during this write, kept or not.
LONG recordsTaken = 0;

// A cache file is written under this name beside its own, then renamed over it once whole.
const WCHAR WRITING_SUFFIX[] = TEXT(".tmp");

void EnsureHeap() {
    if (itemStore.heap == nullptr) itemStore.heap = HeapCreate(0, 0, 0);
}

// After the first failure nothing more is written: the file will not be used.
void FlushWriteBlock() {
    if (writeBlockUsed > 0 && itemStore.cacheFile != nullptr && !itemStore.writeFailed) {
        DWORD written = 0;
        if (!WriteFile(itemStore.cacheFile, writeBlock, writeBlockUsed, &written, nullptr) || written != writeBlockUsed)
            itemStore.writeFailed = TRUE;
    }
    writeBlockUsed = 0;
}

// A block of records built in memory starts with room for IN_MEMORY_PAGE_RECORDS and doubles when
// it is full, up to a page's most; a record that finds no room (a full page, or the heap is
// exhausted) is dropped.
void AppendToBlock(ShortcutItem*& records, LONG& count, LONG& capacity, const ShortcutItem* item) {
    if (count >= MAX_PAGE_RECORDS) return;
    if (count >= capacity) {
        LONG grown = capacity > 0 ? capacity * 2 : IN_MEMORY_PAGE_RECORDS;
        if (grown > MAX_PAGE_RECORDS) grown = MAX_PAGE_RECORDS;
        SIZE_T bytes = static_cast<SIZE_T>(grown) * sizeof(ShortcutItem);
        void* block = records != nullptr ? HeapReAlloc(itemStore.heap, 0, records, bytes)
                                         : HeapAlloc(itemStore.heap, 0, bytes);
        if (block == nullptr) return;
        records = static_cast<ShortcutItem*>(block);
        capacity = grown;
    }
    records[count++] = *item;
}

// Grows like a page built in memory; a record that finds no room is dropped from memory only.
void KeepScanned(const ShortcutItem* item) {
    AppendToBlock(itemStore.scanned, itemStore.scannedCount, itemStore.scannedCapacity, item);
}

void FreeScanned() {
    if (itemStore.scanned != nullptr) HeapFree(itemStore.heap, 0, itemStore.scanned);
    itemStore.scanned = nullptr;
    itemStore.scannedCount = 0;
    itemStore.scannedCapacity = 0;
}

// Only a file that a whole write can have left is used: an exact number of records, not more
// than a page holds, and at least one (a write cut before its first block left an empty file; an
// empty folder costs a scan that finds nothing). Any other is as if missing.
HANDLE OpenCacheForReading(const WCHAR* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0 || size % SHORTCUT_ITEM_SIZE != 0 ||
        size / SHORTCUT_ITEM_SIZE > MAX_PAGE_RECORDS) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// The name the cache file is written under; false when the path has no room for it.
bool NameWritingPath() {
    bool fits = TextLengthBounded(itemStore.cachePath, MAX_PATH) + wcslen(WRITING_SUFFIX) < MAX_PATH;
    CopyText(itemStore.writingPath, itemStore.cachePath);
    AppendText(itemStore.writingPath, WRITING_SUFFIX);
    return fits;
}

// Runs the loader into a new cache file and into memory: the loader's failure or 0. *whole is
// true when the file was written, closed and put in place without an error; otherwise no part of
// it is left and the cache file that was there stays as it was.
LONG WriteCacheFile(const ShortcutItem* parent, const CategoryDescriptor* descriptor, const AppSettings* settings,
                    bool* whole) {
    EnsureHeap();
    FreeScanned();
    bool named = NameWritingPath();
    itemStore.cacheFile = named ? CreateFileW(itemStore.writingPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr)
                                : INVALID_HANDLE_VALUE;
    if (itemStore.cacheFile == INVALID_HANDLE_VALUE) itemStore.cacheFile = nullptr;
    itemStore.writeFailed = itemStore.cacheFile == nullptr;
    writeBlockUsed = 0;
    recordsTaken = 0;
    LONG result = descriptor->loadItems(parent, WriteItemToCache, settings);
    if (itemStore.cacheFile != nullptr) {
        FlushWriteBlock();
        if (!CloseHandle(itemStore.cacheFile)) itemStore.writeFailed = TRUE;
        itemStore.cacheFile = nullptr;
        if (!itemStore.writeFailed &&
            !MoveFileExW(itemStore.writingPath, itemStore.cachePath, MOVEFILE_REPLACE_EXISTING)) {
            itemStore.writeFailed = TRUE;
        }
        if (itemStore.writeFailed) DeleteFileW(itemStore.writingPath);
    }
    *whole = !itemStore.writeFailed;
    return result < 0 ? result : 0;
}

// The scan's records become the page.
void KeepScannedPage() {
    ResetStore();
    itemStore.records = itemStore.scanned;
    itemStore.count = itemStore.scannedCount;
    itemStore.capacity = itemStore.scannedCapacity;
    itemStore.scanned = nullptr;
    itemStore.scannedCount = 0;
    itemStore.scannedCapacity = 0;
}

// Overwrites the records pointer without freeing it, so ResetStore must have run first.
bool AllocateRecords(LONG count) {
    itemStore.records = static_cast<ShortcutItem*>(
        HeapAlloc(itemStore.heap, 0, static_cast<SIZE_T>(count) * sizeof(ShortcutItem)));
    itemStore.capacity = itemStore.records != nullptr ? count : 0;
    return itemStore.records != nullptr;
}

// A file that cannot be read in full leaves an empty page rather than records of unknown bytes.
LONG ReadCacheFile(HANDLE file) {
    DWORD size = GetFileSize(file, nullptr);
    ResetStore();
    LONG result = 0;
    if (size == INVALID_FILE_SIZE) {
        result = E_FAIL;
    } else {
        // Bytes after the last whole record are ignored: a file of 1400 bytes gives 2 records, and
        // 1320 bytes are read.
        LONG count = static_cast<LONG>(size / SHORTCUT_ITEM_SIZE);
        if (count > 0 && !AllocateRecords(count)) {
            result = E_FAIL;
        } else {
            BYTE* at = reinterpret_cast<BYTE*>(itemStore.records);
            DWORD wanted = static_cast<DWORD>(count) * SHORTCUT_ITEM_SIZE;
            DWORD done = 0;
            // ReadFile may deliver less than asked, so the loop goes on until all bytes are in or
            // a read brings none.
            while (done < wanted) {
                DWORD read = 0;
                if (!ReadFile(file, at + done, wanted - done, &read, nullptr) || read == 0) break;
                done += read;
            }
            if (done == wanted) {
                // The count is set only after a full read. An empty file also gets here, with 0
                // records and no block, and counts as success.
                itemStore.count = count;
            } else {
                result = E_FAIL;
            }
        }
    }
    if (result < 0) ResetStore();
    CloseHandle(file);
    return result;
}

}  // namespace

void ResetStore() {
    EnsureHeap();
    if (itemStore.records != nullptr) HeapFree(itemStore.heap, 0, itemStore.records);
    itemStore.records = nullptr;
    itemStore.capacity = 0;
    itemStore.pageSerial++;
    selectedIndex = -1;
    itemStore.count = 0;
}

// A page built in memory starts with room for 32 records and doubles its block when a loader
// gives more; a record that finds no room (the heap is exhausted) is dropped.
void AppendItemToStore(const ShortcutItem* item) {
    AppendToBlock(itemStore.records, itemStore.count, itemStore.capacity, item);
}

// A write error is not reported: the page is then shown from memory.
void WriteItemToCache(const ShortcutItem* item) {
    if (recordsTaken >= MAX_PAGE_RECORDS) return;
    ++recordsTaken;
    KeepScanned(item);
    if (itemStore.cacheFile == nullptr || itemStore.writeFailed) return;
    if (writeBlockUsed == sizeof(writeBlock)) FlushWriteBlock();
    std::memcpy(writeBlock + writeBlockUsed, item, SHORTCUT_ITEM_SIZE);
    writeBlockUsed += SHORTCUT_ITEM_SIZE;
}

LONG LoadPage(const ShortcutItem* parent, const CategoryDescriptor* descriptor, const AppSettings* settings,
              BOOL useCache) {
    if (descriptor->cacheFileName == nullptr) {
        ResetStore();
        AllocateRecords(IN_MEMORY_PAGE_RECORDS);
        return descriptor->loadItems(parent, AppendItemToStore, settings);
    }

    MakeProgramPath(itemStore.cachePath, descriptor->cacheFileName, nullptr);
    HANDLE file = useCache ? OpenCacheForReading(itemStore.cachePath) : INVALID_HANDLE_VALUE;
    // What a write cut by a kill left under the other name goes with the first whole file read.
    if (file != INVALID_HANDLE_VALUE && NameWritingPath()) DeleteFileW(itemStore.writingPath);
    if (file == INVALID_HANDLE_VALUE) {
        bool whole = false;
        LONG result = WriteCacheFile(parent, descriptor, settings, &whole);
        // A failing loader is run once more; the page it was opened from stays.
        if (result < 0) {
            result = WriteCacheFile(parent, descriptor, settings, &whole);
            FreeScanned();
            return result;
        }
        if (!whole) {
            KeepScannedPage();
            return 0;
        }
        FreeScanned();
        file = CreateFileW(itemStore.cachePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            ResetStore();
            return E_FAIL;
        }
    }
    return ReadCacheFile(file);
}

void CopyItem(LONG index, ShortcutItem* out) {
    // An index outside the page, including the -1 of no selection, gives a zeroed record.
    if (index >= 0 && index < itemStore.count) {
        *out = itemStore.records[index];
    } else {
        *out = ShortcutItem{};
    }
}

void SelectItem(LONG index, ShortcutItem* out) {
    // The index is stored unchecked; CopyItem does the range test each time it is used.
    selectedIndex = index;
    CopyItem(index, out);
}

void CopySelectedItem(ShortcutItem* out) { CopyItem(selectedIndex, out); }
