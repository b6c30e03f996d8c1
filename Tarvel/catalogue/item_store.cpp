/*
 * Loads one page of shortcut records into itemStore, either straight from a loader or by way of a
 * cache file. With a cache, the loader's records pass through writeBlock into the file, which is
 * then reopened and read whole into a single heap block. Without one, the loader appends directly
 * to memory. ResetStore comes before each fill, because it creates the heap, frees the previous
 * page and clears the selection.
 */
#include "Tarvel/catalogue/item_store.h"

#include <cstring>

#include "shared/settings/settings_store.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/interaction/list_geometry.h"

ItemStore itemStore = {};

namespace {

// Records on their way to the cache file, written in blocks rather than one call per record.
const DWORD WRITE_BLOCK_RECORDS = 32;
// Holds 32 records of 660 bytes, 21120 in all. It is shared, so only one cache file can be written
// at a time.
BYTE writeBlock[WRITE_BLOCK_RECORDS * SHORTCUT_ITEM_SIZE];
DWORD writeBlockUsed = 0;

void FlushWriteBlock() {
    DWORD written = 0;
    if (writeBlockUsed > 0) WriteFile(itemStore.cacheFile, writeBlock, writeBlockUsed, &written, nullptr);
    writeBlockUsed = 0;
}

HANDLE OpenCacheForReading(const WCHAR* path) {
    return CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the loader into a new cache file: 0, the loader's failure, or E_FAIL when the file
// cannot be created.
LONG WriteCacheFile(const ShortcutItem* parent, const CategoryDescriptor* descriptor, const AppSettings* settings) {
    itemStore.cacheFile =
        CreateFileW(itemStore.cachePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (itemStore.cacheFile == INVALID_HANDLE_VALUE) {
        // Null, not INVALID_HANDLE_VALUE, marks that no cache file is being written.
        itemStore.cacheFile = nullptr;
        return E_FAIL;
    }
    writeBlockUsed = 0;
    LONG result = descriptor->loadItems(parent, WriteItemToCache, settings);
    // Writes the last, partly filled block; without it the records since the previous flush would
    // be lost.
    FlushWriteBlock();
    CloseHandle(itemStore.cacheFile);
    itemStore.cacheFile = nullptr;
    return result < 0 ? result : 0;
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
    if (itemStore.heap == nullptr) itemStore.heap = HeapCreate(0, 0, 0);
    if (itemStore.records != nullptr) HeapFree(itemStore.heap, 0, itemStore.records);
    itemStore.records = nullptr;
    itemStore.capacity = 0;
    // The old index would otherwise point into the next page.
    selectedIndex = -1;
    itemStore.count = 0;
}

// A page built in memory starts with room for 32 records and doubles its block when a loader
// gives more; a record that finds no room (the heap is exhausted) is dropped.
void AppendItemToStore(const ShortcutItem* item) {
    if (itemStore.count >= itemStore.capacity) {
        LONG grown = itemStore.capacity > 0 ? itemStore.capacity * 2 : IN_MEMORY_PAGE_RECORDS;
        SIZE_T bytes = static_cast<SIZE_T>(grown) * sizeof(ShortcutItem);
        // The result goes to a local first, because a failed HeapReAlloc leaves the old block
        // valid and its records must stay reachable.
        void* block = itemStore.records != nullptr ? HeapReAlloc(itemStore.heap, 0, itemStore.records, bytes)
                                                   : HeapAlloc(itemStore.heap, 0, bytes);
        if (block == nullptr) return;
        itemStore.records = static_cast<ShortcutItem*>(block);
        itemStore.capacity = grown;
    }
    itemStore.records[itemStore.count++] = *item;
}

// A write error is not reported.
void WriteItemToCache(const ShortcutItem* item) {
    // The block size is a multiple of the record size, so the fill level meets it exactly. The
    // 33rd record is what sends the first 32 to the file.
    if (writeBlockUsed == sizeof(writeBlock)) FlushWriteBlock();
    std::memcpy(writeBlock + writeBlockUsed, item, SHORTCUT_ITEM_SIZE);
    writeBlockUsed += SHORTCUT_ITEM_SIZE;
}

LONG LoadPage(const ShortcutItem* parent, const CategoryDescriptor* descriptor, const AppSettings* settings,
              BOOL useCache) {
    if (descriptor->cacheFileName == nullptr) {
        ResetStore();
        // A failure here needs no check: capacity stays 0, and AppendItemToStore tries again with
        // the first record.
        AllocateRecords(IN_MEMORY_PAGE_RECORDS);
        return descriptor->loadItems(parent, AppendItemToStore, settings);
    }

    MakeProgramPath(itemStore.cachePath, descriptor->cacheFileName, nullptr);
    // Without useCache the file is treated as missing, which forces the loader to run and replace
    // it.
    HANDLE file = useCache ? OpenCacheForReading(itemStore.cachePath) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        LONG result = WriteCacheFile(parent, descriptor, settings);
        if (result < 0) return WriteCacheFile(parent, descriptor, settings);
        file = OpenCacheForReading(itemStore.cachePath);
        if (file == INVALID_HANDLE_VALUE) {
            // Keeps the previous page's records from remaining after the failure.
            ResetStore();
            return E_FAIL;
        }
    }
    // ReadCacheFile also closes the handle.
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
