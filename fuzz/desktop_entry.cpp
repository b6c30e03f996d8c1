// A desktop entry of any bytes: read by the import's rules, and the shortcut it would write
// starts the entry's program with exactly the entry's arguments (or none is written).
#include <cstdlib>

#include "fuzz/support/fuzz_device.h"
#include "platform/common/shortcut.h"
#include "platform/host/desktop/desktop_apps.h"
#include "platform/host/internal/utf.h"
#include "platform/host/shell/process.h"
#include "tools/device/device_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DesktopApp app;
    if (!ReadDesktopEntry(Bytes(data, size), &app)) return 0;
    std::string text = ImportShortcutText(app);
    if (text.empty()) return 0;
    ShortcutParts shortcut;
    auto exists = [](const std::u16string&) { return false; };
    if (!ParseShortcut(text, exists, &shortcut)) std::abort();
    if (shortcut.target != HostFromUtf8(app.program.c_str())) std::abort();
    std::vector<std::u16string> expected;
    for (const std::string& argument : app.arguments) expected.push_back(HostFromUtf8(argument.c_str()));
    if (HostSplitArguments(shortcut.arguments) != expected) std::abort();
    return 0;
}
