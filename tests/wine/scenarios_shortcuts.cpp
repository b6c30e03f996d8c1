// Shortcut texts as real devices hold them, each started from the Applications page: both builds
// must start the same program with the same arguments, or nothing.
#include <filesystem>
#include <iterator>
#include <string>

#include "process.h"
#include "scenario.h"

namespace fs = std::filesystem;

namespace {

const std::string APPLICATIONS = "/Windows/Start Menu/Programs/Applications/";

// Notes its name and arguments in <first argument>.log beside itself.
const char* const MARKER =
    "#!/bin/sh\nhere=$(cd \"$(dirname \"$0\")\" && pwd)\nout=\"$1\"; shift\n"
    "printf '%s|' \"$(basename \"$0\")\" \"$@\" > \"$here/$out.log\"\n";

std::string Utf16(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
}

struct ShortcutCase {
    const char* name;  // sorted as the page lists them
    std::string text;
};

const ShortcutCase CASES[] = {
    {"1 UTF-16", Utf16(u"0#\\Windows\\mark.exe utf16 w\u00E9de")},
    {"2 Icon", "7#\"\\Program Files\\Shortcut Cases\\mark er.exe\" icon \"q r\"?\\Windows\\icons.dll,-101"},
    {"3 Named", "12#:mark named d"},
    {"4 Empty count", "#\\Windows\\mark.exe empty x"},
    {"5 Unquoted spaces", "0#\\Program Files\\Shortcut Cases\\mark er.exe spaces one two"},
    {"6 No count", "\"\\Windows\\mark.exe\" lines first\r\nsecond line\r\n"},
    {"7 Shortcut to a shortcut", "0#\\Windows\\inner.lnk outer"},
    {"8 UTF-16 named with an icon", Utf16(u"0#:mark both?\\Windows\\mark.exe,-2")},
    // Past the size a shortcut may have: nothing starts.
    {"9 Too large", "0#\\Windows\\mark.exe large\r\n" + std::string(70 * 1024, '#')},
};

// Applications holds the cases alone, in the order above.
std::vector<std::string> ShortcutCases(const std::string& root, const std::string&) {
    for (const auto& entry : fs::directory_iterator(root + APPLICATIONS)) fs::remove(entry.path());
    for (const ShortcutCase& c : CASES) WriteHostFile(root + APPLICATIONS + c.name + ".lnk", c.text);
    WriteHostFile(root + "/Windows/inner.lnk", "0#\"\\Windows\\mark.exe\" nested inner");
    WriteHostFile(root + "/Windows/mark.exe", MARKER, true);
    WriteHostFile(root + "/Program Files/Shortcut Cases/mark er.exe", MARKER, true);
    return {};
}

// Each row in turn: up to the first row (up stays there), down to the row, and start it.
const char* StartEveryRow() {
    static const std::string script = [] {
        const int count = static_cast<int>(std::size(CASES));
        std::string text = "wait 500\n";
        for (int row = 0; row < count; ++row) {
            for (int up = 0; up < count; ++up) text += "key UP\n";
            for (int down = 0; down < row; ++down) text += "key DOWN\n";
            text += "key RETURN\nwait 300\n";
        }
        return text + "sleep 1500\nquit\n";
    }();
    return script.c_str();
}

}  // namespace

std::vector<Scenario> ShortcutScenarios() {
    return {
        {"EveryShortcutFormStartsItsTarget", {{.program = "Tarvel.exe", .script = StartEveryRow()}}, {}, {}, ShortcutCases},
    };
}
