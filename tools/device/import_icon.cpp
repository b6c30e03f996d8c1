// The picture an imported shortcut names: the entry's icon from the host's icon theme, at the size
// the device's rows draw, written into the device so that every build reads the same file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_tool.h"
#include "platform/host/desktop/desktop_apps.h"
#include "platform/host/desktop/icon_theme.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"

namespace {

constexpr char16_t ICONS_FOLDER[] = u"\\Program Files\\Tarvel\\icons";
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

}  // namespace

int ImportIconSide() { return ICON_UNITS * DeviceScale(); }

std::u16string ImportIcon(const DesktopApp& app, LayoutCounts* counts) {
    int side = ImportIconSide();
    std::string source = ResolveIcon(DefaultIconSearch(), app.icon, side);
    std::string png;
    if (source.empty() || !MakeDeviceIcon(source, side, &png)) return {};
    std::string id = app.id;
    const char* suffix = ".desktop";
    if (id.size() > std::strlen(suffix)) id.resize(id.size() - std::strlen(suffix));
    std::u16string cePath = std::u16string(ICONS_FOLDER) + u"\\" + HostFromUtf8(id.c_str()) + u".png";
    std::string host = DeviceFolder(ICONS_FOLDER, counts);
    if (host.empty() || !HostMapDevicePath(cePath.c_str(), &host)) return {};
    std::string old;
    if (HostReadRegularFile(host, png.size() + 1, &old) == HostFileCheck::OPENED && old == png) return cePath;
    int error = WriteWholeFile(host, png, WholeFile{});
    if (error != 0) {
        std::fprintf(stderr, "tarvel-device: cannot write %s: %s\n", host.c_str(), std::strerror(error));
        ++counts->failed;
        return {};
    }
    return cePath;
}
