// The parts of the stylus handling that the handlers share: the pressed highlight and the index
// strip.
#pragma once

#include "win32.h"

// Sets selectionRect for a press at (x, y); top and bottom -1 mean no highlight.
void HitTest(LONG x, LONG y);
// Jumps the current page to the strip position y (no animation) and marks a strip drag.
void IndexStripScroll(LONG y);

// With the IndexLetters option, the strip letter under the finger while the strip is held on the
// Applications tab: its position in the alphabet (-1: none) and the finger's y.
struct HeldLetter {
    LONG index;
    LONG y;
};
extern HeldLetter heldLetter;
// The letter to show now, or -1: the strip must still be held.
LONG ShownHeldLetter();
