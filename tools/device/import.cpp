// --import-desktop: a shortcut for every application of the host, in the category its desktop
// entry suggests. The shortcut names the entry by its desktop-file ID, so the host starts it as
// the desktop does (its command exactly as the entry says, its terminal, D-Bus activation, Path=).
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "device_tool.h"
#include "platform/host/desktop/desktop_apps.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"
#include "platform/common/shortcut.h"

namespace {

constexpr size_t MAX_NAME_UNITS = 100;  // keeps the shortcut's CE path well inside 260

// A file name from an application's name: no separators, no control characters, no leading dot
// or trailing space, and not too long.
std::u16string SafeFileName(const std::string& name, const std::string& fallback) {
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
    if (safe.empty() && !fallback.empty()) return SafeFileName(fallback, std::string());
    return safe.empty() ? u"Application" : safe;
}

std::string ReadHostFile(const std::string& path) {
    std::string bytes;
    HostReadRegularFile(path, DEVICE_TOOL_READ_LIMIT, &bytes);
    return bytes;
}

}  // namespace

std::string ImportShortcutText(const DesktopApp& app) {
    ShortcutString text;
    return FormatDesktopEntryShortcut(HostFromUtf8(app.id.c_str()), &text) ? HostToUtf8(text.c_str()) : std::string();
}

void ImportDesktopApps(const CategoryTitles& titles, LayoutCounts* counts) {
    for (const DesktopApp& app : ListDesktopApps()) {
        std::string text = ImportShortcutText(app);
        if (text.empty()) {
            std::fprintf(stderr, "tarvel-device: %s: a desktop-file ID that a shortcut cannot name; left out\n",
                         app.id.c_str());
            continue;
        }
        int category = DefaultCategory(app.category);
        std::u16string folder = CategoryFolder(titles, category);
        std::u16string base = SafeFileName(app.name, app.id);
        // Two applications of one name get "Name (2)"; an earlier import of the same one is kept.
        for (int n = 1; n <= 9; ++n) {
            std::u16string name = n == 1 ? base : base + u" (" + HostFromUtf8(std::to_string(n).c_str()) + u")";
            std::u16string cePath = folder + u"\\" + name + u".lnk";
            std::string host;
            struct stat info;
            if (HostMapDevicePath(cePath.c_str(), &host) && stat(host.c_str(), &info) == 0) {
                if (ReadHostFile(host) == text) {
                    ++counts->kept;
                    break;
                }
                continue;
            }
            if (WriteNewDeviceFile(cePath, text, false, counts)) DropCategoryCache(category);
            break;
        }
    }
}
