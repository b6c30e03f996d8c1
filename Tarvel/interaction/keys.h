// The direction pad, the action and talk keys, and the navigation wheel's steps.
#pragma once

#include "win32.h"

// Auto-repeated key presses since the last fresh one.
extern LONG keyRepeatCount;

// The scroll offset that shows row wholly, from the offset scroll, as the direction keys bring a
// row into view: unchanged when it is; to the bottom edge from above; to the top edge from below,
// never past the list's end.
LONG ScrollForRow(LONG row, LONG scroll);
