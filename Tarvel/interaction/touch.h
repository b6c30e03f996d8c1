// The parts of the stylus handling that the handlers share: the pressed highlight and the index
// strip.
#pragma once

#include "win32.h"

// Sets selectionRect for a press at (x, y); top and bottom -1 mean no highlight.
void HitTest(LONG x, LONG y);
// Jumps the current page to the strip position y (no animation) and marks a strip drag.
void IndexStripScroll(LONG y);
