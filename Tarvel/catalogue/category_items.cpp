#include "Tarvel/catalogue/category_items.h"

#include "shared/settings/settings_store.h"
#include "Tarvel/catalogue/categories.h"

namespace {

// Records read per call from a cache file.
const DWORD READ_BLOCK_RECORDS = 32;

// The loader's sink has no context of its own: the visit in progress.
struct LoaderVisit {
    ItemVisitor visit;
    void* context;
    LONG index;
    LONG found;
};
LoaderVisit* loaderVisit = nullptr;

void VisitLoaded(const ShortcutItem* item) {
    LoaderVisit* v = loaderVisit;
    if (v == nullptr || v->found >= 0) return;
    if (v->visit(item, v->index, v->context)) v->found = v->index;
    v->index++;
}

// A record cut short at the file's end is not a record.
LONG VisitCacheFile(HANDLE file, ItemVisitor visit, void* context) {
    static ShortcutItem block[READ_BLOCK_RECORDS];
    LONG index = 0;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, block, sizeof block, &read, nullptr) || read == 0) return -1;
        DWORD records = read / SHORTCUT_ITEM_SIZE;
        for (DWORD i = 0; i < records; i++, index++) {
            if (visit(&block[i], index, context)) return index;
        }
        if (read % SHORTCUT_ITEM_SIZE != 0) return -1;
    }
}

}  // namespace

LONG VisitCategoryItems(LONG category, const AppSettings* settings, ItemVisitor visit, void* context) {
    if (category < 0 || category >= CATEGORY_COUNT) return -1;
    const CategoryDescriptor& descriptor = categoryTable[category];
    if (descriptor.cacheFileName != nullptr) {
        WCHAR path[MAX_PATH];
        MakeProgramPath(path, descriptor.cacheFileName, nullptr);
        HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            LONG found = VisitCacheFile(file, visit, context);
            CloseHandle(file);
            return found;
        }
    }
    // Not opened yet: the records its first opening will scan.
    LoaderVisit v = {visit, context, 0, -1};
    LoaderVisit* outer = loaderVisit;
    loaderVisit = &v;
    descriptor.loadItems(nullptr, VisitLoaded, settings);
    loaderVisit = outer;
    return v.found;
}
