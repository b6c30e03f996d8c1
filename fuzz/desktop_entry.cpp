// A desktop entry of any bytes: read by the import's rules, and the shortcut it would write names
// the entry by its desktop-file ID, which the reader gives back whole.
#include <cstdlib>

#include "fuzz/support/fuzz_device.h"
#include "platform/common/shortcut.h"
#include "platform/host/desktop/desktop_apps.h"
#include "platform/host/internal/utf.h"
#include "tools/device/device_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DesktopApp app;
    if (!ReadDesktopEntry(Bytes(data, size), &app)) return 0;
    // An ID from the entry's name, as an odd file name would give it.
    app.id = app.name + ".desktop";
    std::string text = ImportShortcutText(app);
    ShortcutString id = HostFromUtf8(app.id.c_str()), read;
    ShortcutString written;
    if (text.empty()) {
        if (FormatDesktopEntryShortcut(id, &written)) std::abort();
        return 0;
    }
    ShortcutParts shortcut;
    auto exists = [](const std::u16string&) { return false; };
    if (!ParseShortcut(text, exists, &shortcut)) std::abort();
    if (!DesktopEntryOfTarget(shortcut.target, &read) || read != id || !shortcut.arguments.empty()) std::abort();
    return 0;
}
