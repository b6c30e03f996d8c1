/*
 * Collects the file names matching a pattern and gives them back in sorted order. Each name is
 * appended to a shared text pool with its upper-cased key, and the sort then rearranges only the
 * order array. Readers go from sorted position through order and nameAt to the text.
 */
#include "Tarvel/catalogue/file_name_list.h"

#include <cstring>
#include <new>

namespace {

// Copies raw bytes, so T must be trivially copyable. On failure the old block stays in place and
// valid.
template <typename T>
bool Grow(T** block, size_t used, size_t wanted) {
    T* grown = new (std::nothrow) T[wanted];
    if (grown == nullptr) return false;
    if (used > 0) std::memcpy(grown, *block, used * sizeof(T));
    delete[] *block;
    *block = grown;
    return true;
}

// Entries are kept as offsets because the pool moves when it grows.
const WCHAR* KeyAt(const FileNameList* list, LONG entry) { return list->pool + list->keyAt[entry]; }

}  // namespace

bool AppendFileName(FileNameList* list, const WCHAR* name) {
    size_t length = TextLengthBounded(name, MAX_PATH - 1);
    if (list->count == list->capacity) {
        LONG wanted = list->capacity > 0 ? list->capacity * 2 : 64;
        size_t used = static_cast<size_t>(list->count);
        if (!Grow(&list->nameAt, used, wanted) || !Grow(&list->keyAt, used, wanted) ||
            !Grow(&list->order, used, wanted)) {
            return false;
        }
        // Raised only after all three arrays have grown; if one fails, the old capacity still
        // holds for each of them.
        list->capacity = wanted;
    }
    // Room for the name, its key and both terminators: "a.lnk" has 5 units and needs 12.
    size_t needed = 2 * (length + 1);
    if (list->poolUsed + needed > list->poolCapacity) {
        size_t wanted = list->poolCapacity > 0 ? list->poolCapacity * 2 : 4096;
        while (wanted < list->poolUsed + needed) wanted *= 2;
        if (!Grow(&list->pool, list->poolUsed, wanted)) return false;
        list->poolCapacity = wanted;
    }
    // Taken after any growth, since Grow frees the old pool.
    WCHAR* stored = list->pool + list->poolUsed;
    WCHAR* key = stored + length + 1;
    for (size_t i = 0; i < length; ++i) {
        stored[i] = name[i];
        key[i] = static_cast<WCHAR>(towupper(name[i]));
    }
    stored[length] = 0;
    key[length] = 0;
    LONG entry = list->count++;
    list->nameAt[entry] = static_cast<LONG>(list->poolUsed);
    list->keyAt[entry] = static_cast<LONG>(list->poolUsed + length + 1);
    list->order[entry] = entry;
    list->poolUsed += needed;
    return true;
}

// An entry moves left past every entry one gap apart whose key is greater than its own.
void SortFileNameList(FileNameList* list) {
    LONG count = list->count;
    LONG gap = 1;
    while (gap < count) gap = 3 * gap + 1;
    while (gap > 1) {
        // Integer division steps back through the same series: for 10 entries the gap climbs to
        // 13, and the passes use 4 and 1.
        gap /= 3;
        for (LONG i = gap; i < count; ++i) {
            LONG moving = list->order[i];
            const WCHAR* key = KeyAt(list, moving);
            LONG j = i;
            while (j >= gap && wcscmp(KeyAt(list, list->order[j - gap]), key) > 0) {
                list->order[j] = list->order[j - gap];
                j -= gap;
            }
            list->order[j] = moving;
        }
    }
}

// The arrays grow as the search goes, so the folder is enumerated once.
void BuildFileNameList(FileNameList* list, const WCHAR* folderPath, const WCHAR* pattern) {
    *list = FileNameList{};
    WCHAR search[MAX_PATH];
    CopyText(search, folderPath);
    AppendText(search, pattern);

    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(search, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // When memory runs out, the names gathered so far are kept and sorted.
        if (!AppendFileName(list, found.cFileName)) break;
    } while (FindNextFileW(find, &found));
    FindClose(find);

    if (list->count > 0) SortFileNameList(list);
}

void FreeFileNameList(FileNameList* list) {
    delete[] list->nameAt;
    delete[] list->keyAt;
    delete[] list->order;
    delete[] list->pool;
    *list = FileNameList{};
}

LONG FileNameCount(const FileNameList* list) { return list->count; }

// The index is not checked and must be below count; the pointer lasts until the pool grows or is
// freed.
const WCHAR* FileNameAt(const FileNameList* list, LONG index) { return list->pool + list->nameAt[list->order[index]]; }
