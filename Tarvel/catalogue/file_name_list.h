// The names of the files that match one search pattern, sorted by their upper-cased form.
#pragma once

#include "win32.h"

// Each name and its key (towupper of every unit, used only for sorting) are kept back to back in
// one growing text pool, so a folder of n files costs one enumeration and a few allocations.
struct FileNameList {
    LONG count;
    LONG capacity;     // entries the offset arrays have room for
    LONG* nameAt;      // pool offset of entry i's name, as the file system reports it
    LONG* keyAt;       // pool offset of entry i's key
    LONG* order;       // sorted position k holds entry order[k]: the sort moves indices, not texts
    WCHAR* pool;
    size_t poolUsed;
    size_t poolCapacity;  // in units
};

// Fills an empty list with the matches of folderPath + pattern (joined into one 260-character
// text) and sorts it. What cannot be allocated is left out.
void BuildFileNameList(FileNameList* list, const WCHAR* folderPath, const WCHAR* pattern);
void FreeFileNameList(FileNameList* list);
LONG FileNameCount(const FileNameList* list);
// The name at sorted position index.
const WCHAR* FileNameAt(const FileNameList* list, LONG index);

// Adds one name (at most 259 units) with its key, unsorted; false when it cannot be stored.
bool AppendFileName(FileNameList* list, const WCHAR* name);
// Insertion sorts over the gaps ..., 40, 13, 4, 1, comparing keys unit by unit.
void SortFileNameList(FileNameList* list);
