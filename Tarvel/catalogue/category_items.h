// The records of a category that is not on screen, read without touching the item store: from
// the category's cache file, or from its loader when it has none yet (nothing is written).
#pragma once

#include "win32.h"
#include "Tarvel/catalogue/shortcut_item.h"

struct AppSettings;

// Returns true to stop at this record.
typedef bool (*ItemVisitor)(const ShortcutItem* item, LONG index, void* context);

// Hands each record of the category's root page to visit, in page order, until visit returns
// true; the index of that record, or -1 when none stopped it (or the category does not exist).
LONG VisitCategoryItems(LONG category, const AppSettings* settings, ItemVisitor visit, void* context);
