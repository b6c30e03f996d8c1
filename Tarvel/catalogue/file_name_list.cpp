#include "Tarvel/catalogue/file_name_list.h"

#include <new>

typedef WCHAR PathText[MAX_PATH];

// Insertion sorts over ever smaller gaps (..., 40, 13, 4, 1); an entry moves left past every
// entry whose key is greater than its own.
void SortFileNameList(FileNameList* list) {
    LONG count = list->count;
    LONG gap = 1;
    while (gap < count) gap = 3 * gap + 1;
    while (gap > 1) {
        gap /= 3;
        for (LONG i = gap; i < count; ++i) {
            LONG moving = list->order[i];
            const WCHAR* key = list->keys[moving];
            LONG j = i;
            while (j >= gap && wcscmp(list->keys[list->order[j - gap]], key) > 0) {
                list->order[j] = list->order[j - gap];
                j -= gap;
            }
            list->order[j] = moving;
        }
    }
}

void BuildFileNameList(FileNameList* list, const WCHAR* folderPath, const WCHAR* pattern) {
    *list = FileNameList{};

    WCHAR search[MAX_PATH];
    CopyText(search, folderPath);
    AppendText(search, pattern);

    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(search, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    LONG matches = 0;
    do {
        ++matches;
    } while (FindNextFileW(find, &found));
    FindClose(find);

    list->names = new (std::nothrow) PathText[matches];
    list->keys = new (std::nothrow) PathText[matches];
    list->order = new (std::nothrow) LONG[matches];
    if (list->names == nullptr || list->keys == nullptr || list->order == nullptr) {
        FreeFileNameList(list);
        return;
    }

    // The folder may have changed since it was counted: store no more than there is room for.
    find = FindFirstFileW(search, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        LONG i = list->count;
        CopyText(list->names[i], found.cFileName);
        size_t n = 0;
        for (; list->names[i][n] != 0; ++n) list->keys[i][n] = static_cast<WCHAR>(towupper(list->names[i][n]));
        list->keys[i][n] = 0;
        list->order[i] = i;
        ++list->count;
    } while (list->count < matches && FindNextFileW(find, &found));
    FindClose(find);

    if (list->count > 0) SortFileNameList(list);
}

void FreeFileNameList(FileNameList* list) {
    delete[] list->names;
    delete[] list->keys;
    delete[] list->order;
    *list = FileNameList{};
}

LONG FileNameCount(const FileNameList* list) { return list->count; }

const WCHAR* FileNameAt(const FileNameList* list, LONG index) { return list->names[list->order[index]]; }
