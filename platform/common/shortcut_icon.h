// The picture a shortcut file names after its "?", for program code: the one shortcut parser
// (shortcut.h) reads the file's text, as a start reads it.
#pragma once

// Copies the icon part of the shortcut file (a device path, "\Program Files\Tarvel\icons\x.png")
// into icon, cut to cchIcon. False, with icon empty, when the file cannot be read or names none.
bool ReadShortcutIcon(const WCHAR* shortcutFile, WCHAR* icon, size_t cchIcon);
