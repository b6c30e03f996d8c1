// The names of the files that match one search pattern, sorted by their upper-cased form.
#pragma once

#include "win32.h"

struct FileNameList {
    LONG count;
    WCHAR (*names)[MAX_PATH];  // as the file system reports them
    WCHAR (*keys)[MAX_PATH];   // towupper of each name, used only for sorting
};

// Fills an empty list with the matches of folderPath + pattern and sorts it. A list that cannot
// be allocated stays empty.
void BuildFileNameList(FileNameList* list, const WCHAR* folderPath, const WCHAR* pattern);
void FreeFileNameList(FileNameList* list);
LONG FileNameCount(const FileNameList* list);
const WCHAR* FileNameAt(const FileNameList* list, LONG index);
// The gap-sequence sort of the list's keys (names move with them); exposed for its tests.
void SortFileNameList(FileNameList* list);
