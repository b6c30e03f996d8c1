// The names of the files that match one search pattern, sorted by their upper-cased form.
#pragma once

#include "win32.h"

struct FileNameList {
    LONG count;
    WCHAR (*names)[MAX_PATH];  // as the file system reports them
    WCHAR (*keys)[MAX_PATH];   // towupper of each name, used only for sorting
    LONG* order;               // sorted position k holds names[order[k]]: the sort moves indices, not texts
};

// Fills an empty list with the matches of folderPath + pattern and sorts it. A list that cannot
// be allocated stays empty.
void BuildFileNameList(FileNameList* list, const WCHAR* folderPath, const WCHAR* pattern);
void FreeFileNameList(FileNameList* list);
LONG FileNameCount(const FileNameList* list);
// The name at sorted position index.
const WCHAR* FileNameAt(const FileNameList* list, LONG index);
// The gap-sequence sort of the list by key (names go with their keys); exposed for its tests.
void SortFileNameList(FileNameList* list);
