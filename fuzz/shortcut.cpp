// A shortcut file of any bytes: its target and arguments are read, and the arguments split as a
// start would split them quote back to themselves.
#include <cstdlib>

#include "fuzz/support/fuzz_device.h"
#include "platform/host/shell/process.h"
#include "platform/host/shell/shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Whether a word run names a file decides where an unquoted target ends: a fixed answer
    // keeps the run repeatable.
    auto exists = [](const std::u16string& candidate) { return candidate.size() % 3 == 0; };
    ShortcutText shortcut;
    if (!ParseShortcut(Bytes(data, size), exists, &shortcut)) return 0;
    std::vector<std::u16string> arguments = HostSplitArguments(shortcut.arguments);
    std::u16string again;
    for (const std::u16string& argument : arguments) {
        if (!again.empty()) again += u' ';
        again += HostQuoteArgument(argument);
    }
    if (HostSplitArguments(again) != arguments) std::abort();
    return 0;
}
