// A shortcut file of any bytes: its parts are read; the arguments split as a start would split
// them quote back to themselves; and the parts, written as the device tool writes them, read back
// as the same parts.
#include <cstdlib>

#include "fuzz/support/fuzz_device.h"
#include "platform/common/shortcut.h"
#include "platform/host/shell/process.h"

namespace {

// UTF-16 with its mark, so that any unit comes back as it was.
std::string Utf16(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Whether a word run names a file decides where an unquoted target ends: a fixed answer
    // keeps the run repeatable.
    auto exists = [](const std::u16string& candidate) { return candidate.size() % 3 == 0; };
    ShortcutParts shortcut;
    if (!ParseShortcut(Bytes(data, size), exists, &shortcut)) return 0;
    std::vector<std::u16string> arguments = HostSplitArguments(shortcut.arguments);
    std::u16string again;
    for (const std::u16string& argument : arguments) {
        if (!again.empty()) again += u' ';
        again += HostQuoteArgument(argument);
    }
    if (HostSplitArguments(again) != arguments) std::abort();

    // A quote in the target cannot be written in the quoted form; all else can.
    if (shortcut.target.find(u'"') != std::u16string::npos) return 0;
    std::u16string text;
    if (!FormatShortcut(shortcut, &text)) std::abort();
    ShortcutParts reread;
    if (!ParseShortcut(Utf16(text), exists, &reread)) std::abort();
    if (reread.target != shortcut.target || reread.arguments != shortcut.arguments || reread.icon != shortcut.icon ||
        reread.macro != shortcut.macro)
        std::abort();
    return 0;
}
