// One list entry: the same 660 bytes in memory and in the cache files of the device.
#pragma once

#include <cstddef>
#include "win32.h"

#define ITEM_NAME_CCH 64
#define ITEM_TARGET_CCH 260

// Texts end at a 0 unit, but a record read from a cache file may lack one: read them only with
// CopyTextBounded / TextLengthBounded and the field's capacity.
struct ShortcutItem {
    LONG tag;   // 1 from the loaders; a category's title number in a root frame's title item
    LONG kind;  // 1: selectable, its name is drawn
    WCHAR name[ITEM_NAME_CCH];
    WCHAR target[ITEM_TARGET_CCH];  // the .lnk file that activation opens
    LONG group;
};

#define SHORTCUT_ITEM_SIZE 660
static_assert(sizeof(ShortcutItem) == SHORTCUT_ITEM_SIZE, "cache files are arrays of 660-byte records");
static_assert(offsetof(ShortcutItem, tag) == 0);
static_assert(offsetof(ShortcutItem, kind) == 4);
static_assert(offsetof(ShortcutItem, name) == 8);
static_assert(offsetof(ShortcutItem, target) == 136);
static_assert(offsetof(ShortcutItem, group) == 656);

// Takes one finished record and copies it; the loader may change its record once this returns.
typedef void (*ItemSink)(const ShortcutItem* item);
