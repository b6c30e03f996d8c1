// The device's shortcut (.lnk) text form, read the same way on every build: "length#target
// arguments", the target quoted when it holds spaces. Real files often carry a wrong, zero or
// empty length, no length at all, an icon suffix ("?\Windows\icons.dll,-101") or the macro form
// ("#:name"), and come in UTF-16 as well as 8-bit text, so the text is trusted and the count
// ignored. Each build reads the file's bytes and starts the target its own way, and the device
// tool writes the text: what a shortcut holds is decided here alone.
#pragma once

#include <functional>
#include <string>

#include "win32.h"

typedef std::basic_string<WCHAR> ShortcutString;

struct ShortcutParts {
    ShortcutString target;     // a device path, a host path ("/..."), a bare program name or a web address
    ShortcutString arguments;  // the rest of the command line, quoted as written
    ShortcutString icon;       // the picture location after "?" ("\Windows\app.exe,-101"); empty without one
    bool macro = false;        // written "#:name": the target is a name the device looks up
};

// A larger file is no shortcut: it starts nothing.
constexpr size_t MAX_SHORTCUT_BYTES = 64 * 1024;

// Decodes the file's bytes (UTF-16 with its byte-order mark, UTF-8, or else the ANSI code page)
// and reads its first line. exists tells whether a target candidate names a file; it decides
// where an unquoted target that holds spaces ends. False, with *parts untouched, when no target
// can be read.
bool ParseShortcut(const std::string& bytes, const std::function<bool(const ShortcutString&)>& exists,
                   ShortcutParts* parts);

// The parts in the form the device writes: "count#"target" arguments?icon", the count that of the
// units after "#". What it writes reads back as the same parts. False when the parts cannot be
// written so: an empty target or one with a quote, a line end or NUL in a part, blanks around a
// part, an icon that does not read as one, or arguments that end inside quotes where a "?" must
// follow them.
bool FormatShortcut(const ShortcutParts& parts, ShortcutString* text);

// A host application is named by its desktop-file ID in the target "application://ID"
// ("42#"application://org.example.Editor.desktop""): the host starts the entry of that ID as the
// desktop does, the arguments being files or addresses for its field codes. No file has such a
// name, so a build without desktop entries fails it as a missing program.
extern const WCHAR DESKTOP_ENTRY_SCHEME[];

// The desktop-file ID a target names; false when it names none. An ID ends in ".desktop" and
// holds no "/", "\", quote or control character.
bool DesktopEntryOfTarget(const ShortcutString& target, ShortcutString* id);
// The shortcut text that names the ID, as FormatShortcut writes it; false for no such ID.
bool FormatDesktopEntryShortcut(const ShortcutString& id, ShortcutString* text);
