// The shortcut of one of the host's applications (desktop_sync.cpp places it). It names the
// entry by its desktop-file ID, so the host starts it as the desktop does (its command exactly as
// the entry says, its terminal, D-Bus activation, Path=).
#include <string>

#include "device_tool.h"
#include "platform/common/shortcut.h"
#include "platform/host/desktop/desktop_apps.h"
#include "platform/host/internal/utf.h"

namespace {

constexpr size_t MAX_NAME_UNITS = 100;  // keeps the shortcut's CE path well inside 260

}  // namespace

// No separators, no control characters, no leading dot or trailing space, and not too long.
std::u16string ShortcutFileName(const std::string& name, const std::string& fallback) {
    std::u16string text = HostFromUtf8(name.c_str());
    std::u16string safe;
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F) continue;
        safe += (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
                 c == u'|') ? u'-' : c;
    }
    size_t first = safe.find_first_not_of(u". ");
    safe = first == std::u16string::npos ? u"" : safe.substr(first);
    if (safe.size() > MAX_NAME_UNITS) {
        safe.resize(MAX_NAME_UNITS);
        if (safe.back() >= 0xD800 && safe.back() <= 0xDBFF) safe.pop_back();
    }
    while (!safe.empty() && (safe.back() == u' ' || safe.back() == u'.')) safe.pop_back();
    if (safe.empty() && !fallback.empty()) return ShortcutFileName(fallback, std::string());
    return safe.empty() ? u"Application" : safe;
}

std::string ImportShortcutText(const DesktopApp& app, const std::u16string& icon) {
    ShortcutString text;
    if (!FormatDesktopEntryShortcut(HostFromUtf8(app.id.c_str()), &text)) return {};
    ShortcutParts parts;
    parts.target = DESKTOP_ENTRY_SCHEME + HostFromUtf8(app.id.c_str());
    parts.icon = icon;
    return FormatShortcut(parts, &text) ? HostToUtf8(text.c_str()) : std::string();
}
