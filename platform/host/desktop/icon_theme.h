// Application icons of the host, found by the freedesktop icon theme rules and turned into the
// picture the device's rows draw.
#pragma once
#include <string>
#include <vector>

// Where icons are looked for. DefaultIconSearch fills it from the environment: the user's theme as
// GTK's settings.ini names it ($XDG_CONFIG_HOME/gtk-3.0/settings.ini, gtk-icon-theme-name), the
// base folders $HOME/.icons then $XDG_DATA_DIRS/icons (XDG_DATA_HOME first), and /usr/share/pixmaps.
struct IconSearch {
    std::string userTheme;               // empty: hicolor alone
    std::vector<std::string> baseFolders;
    std::vector<std::string> pixmapFolders;
};

IconSearch DefaultIconSearch();

// The host file of an Icon= value at a size in pixels: an absolute path as it is (when it is a
// file); else the name in the user's theme, the themes it inherits, hicolor, then the pixmap
// folders. In a theme the folder whose size is closest at or above the size wins (scalable ones
// fit any size), a smaller one only when none is larger. PNG and SVG only. Empty when none is found.
std::string ResolveIcon(const IconSearch& search, const std::string& name, int pixelSize);

// The device's picture of an icon file: a PNG twice as wide as high, side pixels high, holding on
// the left the icon over black (its colours times its coverage) and on the right its coverage as
// grey, so that a reader without alpha can lay it over any colour. The icon is scaled down (or up)
// to fit the square, centred. SVG is rendered at the side; the SVG library is loaded at its first
// use. False for a file that cannot be read or decoded.
bool MakeDeviceIcon(const std::string& hostPath, int side, std::string* png);
