// The direction pad, the action and talk keys, and the navigation wheel's steps.
#pragma once

#include "win32.h"

// Auto-repeated key presses since the last fresh one.
extern LONG keyRepeatCount;
