// The icons of the rows of the page on screen: read from each row's shortcut when the row is
// first drawn, decoded once and kept until another page is loaded.
#pragma once

#include "win32.h"

// The icon of row index as a side x side bitmap laid over the row's background; NULL when the
// shortcut names no picture or the picture cannot be read. like is a device context whose bitmaps
// the icon's must match (the frame being drawn).
HBITMAP RowIcon(HDC like, LONG index, LONG side);
// Copies the icon to (x, y) of the target.
void DrawRowIcon(HDC target, HBITMAP icon, LONG x, LONG y, LONG side);
// Drops every icon kept and the device context it draws them with, as a host that starts over
// needs.
void ForgetRowIcons();
