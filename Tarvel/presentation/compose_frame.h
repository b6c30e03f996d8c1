// Composing a launcher frame: the list of the current page, the category bar, the status strip
// and the title bar. The renderers change the target's font, text colour, alignment and
// background mode and leave them changed.
#pragma once

#include "win32.h"

struct ShortcutItem;

// 29 characters, all drawn at the bottom-left of the list area below the last row.
#define CREDIT_LINE TEXT("Tarvel v0.3 - finger launcher")
#define CREDIT_LINE_CCH 29

// Draws every band that meets updateRect; only the list is limited to updateRect.
void ComposeFrame(HDC target, const RECT& updateRect, LONG scrollOffset);
// The list between two screen y values, clipped to that band.
void RenderPage(HDC target, LONG bandTop, LONG bandBottom, LONG scrollOffset);
void DrawRunBackground(HDC target, LONG kind, const RECT& rect);
void DrawItemRow(HDC target, const ShortcutItem& item, const RECT& rect);
void DrawTitleBar(HDC target, const RECT& rect);
void DrawCategoryBar(HDC target);
