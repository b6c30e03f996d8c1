// The picture an imported shortcut names: the entry's icon from the host's icon theme, at the size
// the device's rows draw, written into the device so that every build reads the same file.
// Rendering (an SVG above all) is most of a sync's time, and a sync runs at every launcher start:
// a record of what each picture was made from lets an unchanged one be kept without it.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "device_tool.h"
#include "platform/host/desktop/desktop_apps.h"
#include "platform/host/desktop/icon_theme.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"

namespace {

constexpr char16_t ICONS_FOLDER[] = u"\\Program Files\\Tarvel\\icons";
// A line a picture: its file name, then what it was made from and what it is (see MadeFrom).
constexpr char16_t SOURCES_RECORD[] = u"\\Program Files\\Tarvel\\icons\\sources.txt";
constexpr size_t SOURCES_READ_LIMIT = 4 << 20;
// A row is 36 units high and its icon 4 less. The device's display scale is known only when it
// runs; without a screen size given, the picture is made for scale 3 (a 720 x 960 window), and
// the launcher shrinks it for smaller screens.
constexpr int ICON_UNITS = 32;
constexpr int DEFAULT_SCALE = 3;

int DeviceScale() {
    const char* screen = std::getenv("TARVEL_SCREEN");
    int width = 0, height = 0;
    if (screen == nullptr || std::sscanf(screen, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return DEFAULT_SCALE;
    int shorter = width < height ? width : height;
    return shorter < 360 ? 1 : (shorter + 120) / 240;  // the launcher's own rule
}

// The record, owned here: read at the first icon of a run, written by SaveIconSources.
struct IconSources {
    bool read = false;
    std::map<std::string, std::string> before, now;  // file name -> MadeFrom
};
IconSources sources;

std::string RecordPath() {
    std::string host;
    return HostMapDevicePath(SOURCES_RECORD, &host) ? host : std::string();
}

void ReadSources() {
    if (sources.read) return;
    sources.read = true;
    std::string text, path = RecordPath();
    if (path.empty() || HostReadRegularFile(path, SOURCES_READ_LIMIT, &text) != HostFileCheck::OPENED) return;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0) sources.before[line.substr(0, tab)] = line.substr(tab + 1);
    }
}

// The side, the source's path, inode, size and time, and the picture's size and time; empty when
// either file cannot be looked at or the path would not fit a line. A picture replaced or
// touched since, or a source changed or another found, no longer matches.
std::string MadeFrom(const std::string& source, int side, const std::string& picture) {
    struct stat from, to;
    if (source.find_first_of("\t\n") != std::string::npos || stat(source.c_str(), &from) != 0 ||
        lstat(picture.c_str(), &to) != 0 || !S_ISREG(to.st_mode))
        return {};
    std::ostringstream made;
    made << side << '\t' << source << '\t' << from.st_ino << '\t' << from.st_size << '\t' << from.st_mtim.tv_sec << '.'
         << from.st_mtim.tv_nsec << '\t' << to.st_size << '\t' << to.st_mtim.tv_sec << '.' << to.st_mtim.tv_nsec;
    return made.str();
}

// Where the run's icons are looked for, filled at its first icon rather than at each: the tool's
// environment and the user's theme setting stay as they are while it runs.
const IconSearch& RunIconSearch() {
    static const IconSearch search = DefaultIconSearch();
    return search;
}

}  // namespace

void SaveIconSources() {
    if (!sources.read || sources.now == sources.before) return;
    std::string text, path = RecordPath();
    for (const auto& [file, made] : sources.now) text += file + "\t" + made + "\n";
    // Only a cache: a record that cannot be written costs the next run its renders, nothing more.
    if (!path.empty()) WriteWholeFile(path, text, WholeFile{});
    sources.before = sources.now;
}

int ImportIconSide() { return ICON_UNITS * DeviceScale(); }

std::u16string ImportIcon(const DesktopApp& app, LayoutCounts* counts) {
    int side = ImportIconSide();
    std::string source = ResolveIcon(RunIconSearch(), app.icon, side);
    if (source.empty()) return {};
    std::string id = app.id;
    const char* suffix = ".desktop";
    if (id.size() > std::strlen(suffix)) id.resize(id.size() - std::strlen(suffix));
    std::u16string cePath = std::u16string(ICONS_FOLDER) + u"\\" + HostFromUtf8(id.c_str()) + u".png";
    std::string host = DeviceFolder(ICONS_FOLDER, counts);
    if (host.empty() || !HostMapDevicePath(cePath.c_str(), &host)) return {};
    std::string file = host.substr(host.rfind('/') + 1);
    ReadSources();
    std::string made = MadeFrom(source, side, host);
    auto known = sources.before.find(file);
    if (!made.empty() && known != sources.before.end() && known->second == made) {
        sources.now[file] = made;
        return cePath;
    }
    std::string png, old;
    if (!MakeDeviceIcon(source, side, &png)) return {};
    if (HostReadRegularFile(host, png.size() + 1, &old) != HostFileCheck::OPENED || old != png) {
        int error = WriteWholeFile(host, png, WholeFile{});
        if (error != 0) {
            std::fprintf(stderr, "tarvel-device: cannot write %s: %s\n", host.c_str(), std::strerror(error));
            ++counts->failed;
            return {};
        }
    }
    made = MadeFrom(source, side, host);
    if (!made.empty()) sources.now[file] = made;
    return cePath;
}
