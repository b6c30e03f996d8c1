// Where the rows of the current page lie, how far it scrolls, the alphabet index and the
// keyboard selection, with the read-only views of the item store.
#pragma once

#include "win32.h"

#define ROW_HEIGHT 36  // units; every row of every page
#define LETTER_SLOTS 128
#define MAX_LETTERS 127

struct ListGeometry {
    LONG* rowOffsets;       // rowCount + 1 entries: top of row i; [rowCount] is the list's height
    LONG rowCount;          // the items the offsets describe
    LONG rowCapacity;       // entries rowOffsets has room for
    LONG contentHeight;
    LONG averageRowHeight;  // first guess of RowAtOffset
    LONG maxScroll;         // never negative; the smallest scroll offset is 0
    LONG letterCount;
    LONG letterOffsets[LETTER_SLOTS];
};

extern ListGeometry listGeometry;
extern LONG selectedIndex;  // -1: none

// The IndexLetters option (the launcher's registry key; absent is off): each letter of the index
// leads to the first row of that letter instead of the top. Read once at start-up.
extern BYTE indexLetters;
void ReadIndexLettersOption();

// Rebuilds the geometry for the items now in the store.
void LayoutPage();
// The row holding content offset y, 0 to the item count.
LONG RowAtOffset(LONG y);

LONG ItemCount();
bool IsSelectable(LONG index);
bool StartsGroup(LONG index);
bool StartsKindRun(LONG index);
LONG KindRunLength(LONG index);

LONG GetSelection();
void ClearSelection();
LONG SelectPrevious(LONG startRow, bool groupStep);
LONG SelectNext(LONG startRow, bool groupStep);
