#include "Tarvel/interaction/list_geometry.h"

#include <cstdlib>

#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/launcher_app.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/display_scale.h"

ListGeometry listGeometry = {nullptr, 0, 0, 0, 0, 0, 26, {}};
LONG selectedIndex = -1;
BYTE indexLetters = 0;

void ReadIndexLettersOption() {
    // No default: a device without the value keeps it absent, and the option off.
    WCHAR value[32];
    ReadRegistryString(value, 32, APP_SETTINGS_KEY, TEXT("IndexLetters"), nullptr);
    indexLetters = value[0] == TEXT('1') ? 1 : 0;
}

// Room for count + 1 offsets. The array grows with the page instead of having a fixed size, so a
// folder of any length lays out whole; it always exists, so that offset 0 of an empty page can be
// read. New entries start at 0. False when memory runs out.
static bool ReserveRowOffsets(LONG count) {
    if (count < listGeometry.rowCapacity) {
        return true;
    }
    // Capacity starts at 64 and doubles until it exceeds count: 200 items give 64, 128, 256. Close
    // to the LONG limit it becomes count + 1, since doubling could overflow.
    LONG wanted = listGeometry.rowCapacity > 0 ? listGeometry.rowCapacity : 64;
    while (wanted <= count) {
        wanted = wanted > 0x3FFFFFFF / 2 ? count + 1 : wanted * 2;
    }
    // On failure realloc leaves the old block valid, so the pointer is replaced after the check.
    void* grown = std::realloc(listGeometry.rowOffsets, sizeof(LONG) * static_cast<size_t>(wanted));
    if (!grown) {
        return false;
    }
    listGeometry.rowOffsets = static_cast<LONG*>(grown);
    for (LONG i = listGeometry.rowCapacity; i < wanted; i++) {
        listGeometry.rowOffsets[i] = 0;
    }
    listGeometry.rowCapacity = wanted;
    return true;
}

// Each letter leads to the first row at or after the previous letter's whose name begins at or
// above the letter, compared as the page is sorted (upper-cased UTF-16 units); a letter past
// every row leads to the end. Offsets never exceed maxScroll, so the strip shows the letter's row
// at the top whenever the list can scroll that far.
static void PlaceLetters(const WCHAR* alphabet, LONG count) {
    LONG row = 0;
    for (LONG p = 0; p < listGeometry.letterCount; p++) {
        WCHAR letter = static_cast<WCHAR>(towupper(alphabet[p]));
        while (row < count && static_cast<WCHAR>(towupper(itemStore.records[row].name[0])) < letter) {
            row++;
        }
        LONG offset = row < count ? listGeometry.rowOffsets[row] : listGeometry.maxScroll;
        listGeometry.letterOffsets[p] = offset < listGeometry.maxScroll ? offset : listGeometry.maxScroll;
    }
}

void LayoutPage() {
    LONG count = ItemCount();
    const WCHAR* alphabet = appSettings && appSettings->alphabet ? appSettings->alphabet : TEXT("");
    listGeometry.letterCount = static_cast<LONG>(TextLengthBounded(alphabet, MAX_LETTERS));
    for (LONG& offset : listGeometry.letterOffsets) {
        offset = -1;
    }
    LONG rowHeight = ROW_HEIGHT * displayScale;
    if (!ReserveRowOffsets(count)) {
        count = 0;
    }
    listGeometry.rowCount = count;
    if (count == 0) {
        listGeometry.averageRowHeight = rowHeight;
        listGeometry.maxScroll = 0;
        listGeometry.contentHeight = 0;
        return;
    }
    for (LONG i = 0; i <= count; i++) {
        listGeometry.rowOffsets[i] = i * rowHeight;
    }
    // Without the option the lists have no letter groups: every letter leads to the top.
    for (LONG& offset : listGeometry.letterOffsets) {
        offset = 0;
    }
    listGeometry.contentHeight = count * rowHeight;
    LONG viewport = screenLayout.listAreaHeight;
    listGeometry.maxScroll = listGeometry.contentHeight > viewport ? listGeometry.contentHeight - viewport : 0;
    listGeometry.averageRowHeight = listGeometry.contentHeight / count;
    if (indexLetters) PlaceLetters(alphabet, count);
}

// Clamps y into the content, guesses a row by division, then walks to the row whose span holds y.
// With three 36-pixel rows, y = 80 gives row 2 (72 to 107), and y = 500 is clamped to 107, also
// row 2. An empty page gives 0.
LONG RowAtOffset(LONG y) {
    LONG count = listGeometry.rowCount;
    if (count <= 0) {
        return 0;
    }
    const LONG* offsets = listGeometry.rowOffsets;
    if (y > listGeometry.contentHeight - 1) {
        y = listGeometry.contentHeight - 1;
    }
    if (y < 0) {
        y = 0;
    }
    LONG i = listGeometry.averageRowHeight > 0 ? y / listGeometry.averageRowHeight : 0;
    if (i > count) {
        i = count;
    }
    while (i > 0 && y < offsets[i]) {
        i--;
    }
    while (i < count && y >= offsets[i + 1]) {
        i++;
    }
    return i;
}

// ---- views of the item store ---------------------------------------------------------------------

LONG ItemCount() { return itemStore.records ? itemStore.count : 0; }

bool IsSelectable(LONG index) { return index >= 0 && index < ItemCount() && itemStore.records[index].kind == 1; }

bool StartsGroup(LONG index) {
    if (index < 0 || index >= ItemCount()) {
        return false;
    }
    return index == 0 || itemStore.records[index].group != itemStore.records[index - 1].group;
}

bool StartsKindRun(LONG index) {
    if (index < 0 || index >= ItemCount()) {
        return false;
    }
    return index == 0 || itemStore.records[index].kind != itemStore.records[index - 1].kind;
}

// Counts forward from index, not back: kinds 1, 1, 2 give 2 at index 0 but 1 at index 1.
LONG KindRunLength(LONG index) {
    LONG count = ItemCount();
    if (index < 0 || index >= count) {
        return 1;
    }
    LONG kind = itemStore.records[index].kind;
    LONG end = index + 1;
    while (end < count && itemStore.records[end].kind == kind) {
        end++;
    }
    return end - index;
}

// ---- keyboard selection --------------------------------------------------------------------------

LONG GetSelection() { return selectedIndex; }

void ClearSelection() { selectedIndex = -1; }

// A group step passes over a group whose first record is not selectable, even if later ones are.
static bool Skipped(LONG candidate, bool groupStep) {
    return (groupStep && !StartsGroup(candidate)) || !IsSelectable(candidate);
}

// Row 0 is tested again instead of being left. When no row qualifies the selection is dropped, so
// the next call begins at its startRow.
LONG SelectPrevious(LONG startRow, bool groupStep) {
    LONG candidate = selectedIndex == 0 ? 0 : selectedIndex > 0 ? selectedIndex - 1 : startRow;
    while (candidate >= 0 && Skipped(candidate, groupStep)) {
        candidate--;
    }
    selectedIndex = candidate >= 0 ? candidate : -1;
    return selectedIndex;
}

LONG SelectNext(LONG startRow, bool groupStep) {
    LONG count = ItemCount();
    LONG candidate = selectedIndex == count - 1 ? count - 1 : selectedIndex >= 0 ? selectedIndex + 1 : startRow;
    // In an empty list -1 equals count - 1 and arrives here; raised to 0, it still fails candidate
    // < count and selects nothing.
    if (candidate < 0) {
        candidate = 0;
    }
    while (candidate < count && Skipped(candidate, groupStep)) {
        candidate++;
    }
    selectedIndex = candidate < count ? candidate : -1;
    return selectedIndex;
}
