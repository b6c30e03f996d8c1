// The device's shortcut (.lnk) text form: "length#target arguments", the target quoted when it
// holds spaces. Real files often carry a wrong or zero length, an icon suffix ("?icon.dll,-101")
// or the macro form ("#:name"), so the text is trusted and the count ignored.
#pragma once
#include <functional>
#include <string>

struct ShortcutText {
    std::u16string target;
    std::u16string arguments;
};

// Decodes the file's bytes (UTF-16 with its byte-order mark, UTF-8, or else the ANSI code page)
// and reads its first line. exists tells whether a target candidate names a file; it decides
// where an unquoted target that holds spaces ends. False when no target can be read.
bool ParseShortcut(const std::string& bytes, const std::function<bool(const std::u16string&)>& exists,
                   ShortcutText* shortcut);
