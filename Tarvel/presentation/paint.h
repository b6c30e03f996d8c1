// The launcher's WM_PAINT: compose the invalid part, lay the highlight over it, copy it out.
#pragma once

#include "win32.h"

LRESULT CALLBACK OnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The press or keyboard-selection tint over the part of selectionRect inside paintRect of
// frameBuffer, when one is due.
void DrawHighlight(const RECT& paintRect);
// The strip letter under the finger, large beside the strip, over paintRect of frameBuffer while
// the strip is held (only with the IndexLetters option).
void DrawHeldLetter(const RECT& paintRect);
