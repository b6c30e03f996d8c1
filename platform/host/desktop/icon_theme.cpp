/*
 * Finds the picture file for a desktop entry's icon value and converts it into the PNG layout the
 * device uses. DefaultIconSearch gathers the user's theme and the folders to search, ResolveIcon
 * walks the theme, its parents, hicolor and the pixmap folders, and MakeDeviceIcon decodes the
 * file found. PNG and SVG sources both become a square of premultiplied RGBA, written out as an
 * image twice as wide as it is high: colours on the left, coverage on the right. The SVG libraries
 * are loaded at first use and shared by later calls.
 */
#include "icon_theme.h"

#include <dlfcn.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <librsvg/rsvg.h>
#include <map>
#include <set>
#include <sstream>

#include "platform/host/internal/application_folders.h"
#include "platform/host/internal/bounded_read.h"
#include "platform/host/internal/library_call.h"

namespace {

// ---- finding the file ---------------------------------------------------------------------------

// Icon themes, settings.ini and the pictures themselves stay far below these.
constexpr size_t MAX_INDEX_BYTES = 1024 * 1024;
// Limits the encoded file only; a small PNG can unpack to a huge picture, so DecodePng checks the
// dimensions as well.
constexpr size_t MAX_PICTURE_BYTES = 8 * 1024 * 1024;
// A theme that inherits round in a circle, or too deep, ends here.
constexpr int MAX_INHERIT_DEPTH = 8;
// A folder of the wrong size ranks after every folder that fits.
constexpr long long TOO_SMALL = 1LL << 32;

// In order of preference: within one folder a PNG wins over an SVG of the same name.
const char* const EXTENSIONS[] = {".png", ".svg"};

// stat follows symbolic links, so a link to a regular file counts, while a folder or a dangling
// link does not.
bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The CR is in the set so that files with CRLF line ends give clean names and values.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The key=value lines of an ini-like file, by group.
typedef std::map<std::string, std::map<std::string, std::string>> IniGroups;

// Adds to groups without clearing it; a repeated key takes its last value, and keys before the
// first header go under an empty group name. False means the file could not be read, not that it
// held nothing useful.
bool ReadIni(const std::string& path, IniGroups* groups) {
    std::string text;
    if (HostReadRegularFile(path, MAX_INDEX_BYTES, &text) != HostFileCheck::OPENED) return false;
    std::istringstream lines(text);
    std::string line, group;
    while (std::getline(lines, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        // The split is at the first equals sign, so a value may contain more of them.
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        (*groups)[group][Trimmed(line.substr(0, equals))] = Trimmed(line.substr(equals + 1));
    }
    return true;
}

// Items that are empty after trimming are dropped, so "a,, b," gives a and b.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream parts(text);
    while (std::getline(parts, item, separator)) {
        item = Trimmed(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// The fallback covers a missing or empty value only; text that is not a number gives 0 through
// atoi.
int IntOf(const std::map<std::string, std::string>& keys, const char* key, int fallback) {
    auto found = keys.find(key);
    if (found == keys.end() || found->second.empty()) return fallback;
    return std::atoi(found->second.c_str());
}

// How far a folder of the theme is from the wanted size: 0 when it fits, the pixels it is larger
// by, or past TOO_SMALL the pixels it is smaller by.
long long FolderDistance(const std::map<std::string, std::string>& keys, int pixelSize) {
    // Holding the scale at 1 or more keeps the divisions below from dividing by zero when the file
    // says 0 or junk.
    int scale = std::max(1, IntOf(keys, "Scale", 1));
    int size = IntOf(keys, "Size", 0) * scale;
    auto type = keys.find("Type");
    std::string kind = type == keys.end() ? "Threshold" : type->second;
    // A Type other than Scalable or Threshold, such as Fixed, keeps this one-size range.
    int low = size, high = size;
    if (kind == "Scalable") {
        // Without MinSize or MaxSize the limit falls back to the folder's own size: size / scale
        // undoes the earlier multiplication exactly.
        low = IntOf(keys, "MinSize", size / scale) * scale;
        high = IntOf(keys, "MaxSize", size / scale) * scale;
    } else if (kind == "Threshold") {
        // Size 22 at Scale 2 with the default threshold gives 44 - 4 to 44 + 4, so wanted sizes
        // from 40 to 48 fit.
        int threshold = IntOf(keys, "Threshold", 2) * scale;
        low = size - threshold;
        high = size + threshold;
    }
    if (pixelSize >= low && pixelSize <= high) return 0;
    // With Size 48 and the default threshold the range is 46 to 50. A wanted 32 gives 14, while a
    // wanted 64 gives TOO_SMALL + 14, so a folder that must be shrunk from beats one that must be
    // enlarged from.
    if (low > pixelSize) return low - pixelSize;
    return TOO_SMALL + pixelSize - high;
}

// The theme's index, read from the first base folder that holds one.
bool ReadTheme(const IconSearch& search, const std::string& theme, IniGroups* index) {
    // Only one index is used, but the theme's pictures are still looked for under each base
    // folder. An index that cannot be read or is too large is passed over for the next one.
    for (const std::string& base : search.baseFolders)
        if (ReadIni(base + "/" + theme + "/index.theme", index)) return true;
    return false;
}

// The best file of one theme alone, with its distance.
std::string LookupInTheme(const IconSearch& search, const IniGroups& index, const std::string& theme,
                          const std::string& name, int pixelSize, long long* distance) {
    auto head = index.find("Icon Theme");
    if (head == index.end()) return {};
    auto directories = head->second.find("Directories");
    std::vector<std::string> folders = directories == head->second.end() ? std::vector<std::string>()
                                                                           : SplitList(directories->second, ',');
    // Scaled folders are a separate list in the index; added last, they lose ties to the plain
    // ones.
    auto scaled = head->second.find("ScaledDirectories");
    if (scaled != head->second.end())
        for (const std::string& folder : SplitList(scaled->second, ',')) folders.push_back(folder);
    std::string best;
    long long bestDistance = 0;
    for (const std::string& folder : folders) {
        auto keys = index.find(folder);
        // A listed folder without a group of its own has no known size and is skipped.
        if (keys == index.end()) continue;
        long long d = FolderDistance(keys->second, pixelSize);
        // Only a strictly smaller distance replaces the best, so the folder listed first wins a
        // tie. Testing before the file checks also spares needless stat calls.
        if (!best.empty() && d >= bestDistance) continue;
        for (const std::string& base : search.baseFolders) {
            std::string found;
            for (const char* extension : EXTENSIONS) {
                std::string path = base + "/" + theme + "/" + folder + "/" + name + extension;
                if (IsFile(path)) {
                    found = path;
                    break;
                }
            }
            if (!found.empty()) {
                best = found;
                bestDistance = d;
                // The distance belongs to the folder, not the base, so later bases could not
                // improve on it; the earlier base takes precedence.
                break;
            }
        }
    }
    *distance = bestDistance;
    return best;
}

// Searches depth first: the theme's own picture wins at whatever size, even if a parent has a
// better fit. Parents are tried in their listed order, each with its own ancestors before the
// next.
std::string LookupWithParents(const IconSearch& search, const std::string& theme, const std::string& name,
                              int pixelSize, int depth, std::set<std::string>* seen) {
    // The depth test comes first, so a theme reached too deep is not marked as seen and can still
    // be searched from another route. The shared set stops circles and repeated work.
    if (depth > MAX_INHERIT_DEPTH || !seen->insert(theme).second) return {};
    IniGroups index;
    if (!ReadTheme(search, theme, &index)) return {};
    long long distance = 0;
    std::string found = LookupInTheme(search, index, theme, name, pixelSize, &distance);
    if (!found.empty()) return found;
    auto head = index.find("Icon Theme");
    if (head == index.end()) return {};
    auto inherits = head->second.find("Inherits");
    if (inherits == head->second.end()) return {};
    for (const std::string& parent : SplitList(inherits->second, ',')) {
        found = LookupWithParents(search, parent, name, pixelSize, depth + 1, seen);
        if (!found.empty()) return found;
    }
    return {};
}

// Gives the theme set in the user's GTK 3 settings, or an empty string when there is none.
std::string UserThemeName(const std::string& configHome) {
    IniGroups settings;
    if (!ReadIni(configHome + "/gtk-3.0/settings.ini", &settings)) return {};
    auto group = settings.find("Settings");
    if (group == settings.end()) return {};
    auto name = group->second.find("gtk-icon-theme-name");
    if (name == group->second.end()) return {};
    std::string theme = name->second;
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (theme.size() >= 2 && theme.front() == '"' && theme.back() == '"') theme = theme.substr(1, theme.size() - 2);
    // A name is one folder.
    return theme.find('/') == std::string::npos && theme != "." && theme != ".." ? theme : std::string();
}

// An unset variable and an empty one look the same to callers.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

// The order in which folders are added is their precedence: the user's own .icons folder first,
// then the data folders in the order the host gives them. Without HOME the folders built from it
// are left out.
IconSearch DefaultIconSearch() {
    IconSearch search;
    std::string home = Environment("HOME");
    std::string configHome = Environment("XDG_CONFIG_HOME");
    if (configHome.empty() && !home.empty()) configHome = home + "/.config";
    if (!configHome.empty()) search.userTheme = UserThemeName(configHome);
    if (!home.empty()) search.baseFolders.push_back(home + "/.icons");
    for (const std::string& folder : HostDataFolders()) search.baseFolders.push_back(folder + "/icons");
    search.pixmapFolders.push_back("/usr/share/pixmaps");
    return search;
}

// An absolute path is returned as it stands if it is a regular file, whatever its size or format.
// A relative path with a slash is refused, so only plain names reach the theme search. An empty
// result means no icon was found.
std::string ResolveIcon(const IconSearch& search, const std::string& value, int pixelSize) {
    if (value.empty()) return {};
    if (value[0] == '/') return IsFile(value) ? value : std::string();
    if (value.find('/') != std::string::npos) return {};
    // Entries often name the file rather than the icon ("editor.png").
    std::string name = value;
    for (const char* extension : {".png", ".svg", ".xpm"}) {
        size_t n = std::strlen(extension);
        // The length test leaves a name that is only ".png" alone. The endings are tried in turn,
        // so "a.svg.png" becomes "a", while a name like "org.example.Editor" keeps its dots.
        if (name.size() > n && name.compare(name.size() - n, n, extension) == 0) name.resize(name.size() - n);
    }
    // Shared by both lookups: if the user's theme already inherited hicolor without success, the
    // second lookup ends at once.
    std::set<std::string> seen;
    std::string found;
    if (!search.userTheme.empty()) found = LookupWithParents(search, search.userTheme, name, pixelSize, 0, &seen);
    if (found.empty()) found = LookupWithParents(search, "hicolor", name, pixelSize, 0, &seen);
    // Last resort: these folders are flat and carry no sizes, so the first file with the name is
    // taken.
    for (size_t i = 0; found.empty() && i < search.pixmapFolders.size(); ++i) {
        for (const char* extension : EXTENSIONS) {
            std::string path = search.pixmapFolders[i] + "/" + name + extension;
            if (IsFile(path)) {
                found = path;
                break;
            }
        }
    }
    return found;
}

namespace {

// ---- the device's picture -----------------------------------------------------------------------

constexpr int MAX_SIDE = 1024;

// Premultiplied 8-bit RGBA pixels, row after row.
struct Picture {
    // rgba holds width * height * 4 bytes, and the pixel at x, y starts at (y * width + x) * 4.
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Uses libpng's simplified interface, which converts palette, grey and 16-bit images to the RGBA
// format asked for. The picture may be partly filled when this returns false, so the caller must
// drop it.
bool DecodePng(const std::string& bytes, Picture* picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // Checked before the pixels are allocated, which bounds them to 1024 * 1024 * 4 bytes.
    if (image.width == 0 || image.height == 0 || image.width > MAX_SIDE || image.height > MAX_SIDE) {
        // Needed on this early exit because the begin call holds decoder state;
        // png_image_finish_read releases it itself, even on failure.
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) return false;
    for (size_t i = 0; i < picture->rgba.size(); i += 4) {
        unsigned a = picture->rgba[i + 3];
        // Adding 127 rounds to nearest: colour 255 at alpha 128 gives (32640 + 127) / 255 = 128. A
        // colour therefore never exceeds its alpha, and averaging in FitSquare does not bleed the
        // colour of transparent pixels.
        for (int c = 0; c < 3; ++c) picture->rgba[i + c] = static_cast<uint8_t>((picture->rgba[i + c] * a + 127) / 255);
    }
    return true;
}

// librsvg and cairo, opened at the first SVG: most runs of the tool never draw one.
struct SvgApi {
    // decltype takes just the type from the headers and does not evaluate its operand, so these
    // lines need no link to the libraries.
    decltype(&rsvg_handle_new_from_data) newFromData;
    decltype(&rsvg_handle_render_document) renderDocument;
    decltype(&cairo_image_surface_create) surfaceCreate;
    decltype(&cairo_image_surface_get_data) surfaceData;
    decltype(&cairo_image_surface_get_stride) surfaceStride;
    decltype(&cairo_surface_flush) surfaceFlush;
    decltype(&cairo_surface_status) surfaceStatus;
    decltype(&cairo_surface_destroy) surfaceDestroy;
    decltype(&cairo_create) create;
    decltype(&cairo_destroy) destroy;
    decltype(&g_object_unref) objectUnref;
    decltype(&g_error_free) errorFree;
};

// Succeeds only when every call is found, so the table is usable as a whole or not at all. The
// library is left open because the pointers lead into it.
bool LoadSvg(SvgApi* api) {
    void* library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    // The handle finds what librsvg's own cairo and GObject define.
    return HostFindCall(library, "rsvg_handle_new_from_data", &api->newFromData) &&
           HostFindCall(library, "rsvg_handle_render_document", &api->renderDocument) &&
           HostFindCall(library, "cairo_image_surface_create", &api->surfaceCreate) &&
           HostFindCall(library, "cairo_image_surface_get_data", &api->surfaceData) &&
           HostFindCall(library, "cairo_image_surface_get_stride", &api->surfaceStride) &&
           HostFindCall(library, "cairo_surface_flush", &api->surfaceFlush) &&
           HostFindCall(library, "cairo_surface_status", &api->surfaceStatus) &&
           HostFindCall(library, "cairo_surface_destroy", &api->surfaceDestroy) &&
           HostFindCall(library, "cairo_create", &api->create) &&
           HostFindCall(library, "cairo_destroy", &api->destroy) &&
           HostFindCall(library, "g_object_unref", &api->objectUnref) &&
           HostFindCall(library, "g_error_free", &api->errorFree);
}

// The statics are initialised once, on the first call, even with several threads. A failed load is
// remembered too and not tried again.
const SvgApi* LoadSvgApi() {
    static SvgApi api;
    static const bool loaded = LoadSvg(&api);
    return loaded ? &api : nullptr;
}

// Renders the document fitted into a side x side square, as its own aspect ratio allows.
bool RenderSvg(const std::string& bytes, int side, Picture* picture) {
    const SvgApi* api = LoadSvgApi();
    if (api == nullptr) return false;
    // GLib expects an error pointer to be null on entry, so it must start that way.
    GError* error = nullptr;
    RsvgHandle* handle = api->newFromData(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (handle == nullptr) {
        if (error != nullptr) api->errorFree(error);
        return false;
    }
    cairo_surface_t* surface = api->surfaceCreate(CAIRO_FORMAT_ARGB32, side, side);
    bool drawn = false;
    // cairo reports a failed allocation through the status of a surface object rather than a null
    // pointer, hence this test and the destroy call below in either case.
    if (api->surfaceStatus(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = api->create(surface);
        RsvgRectangle viewport = {0, 0, static_cast<double>(side), static_cast<double>(side)};
        drawn = api->renderDocument(handle, cr, &viewport, &error) != FALSE;
        if (error != nullptr) api->errorFree(error);
        api->destroy(cr);
        // cairo may hold back drawing, so the flush must come before the pixels are read directly.
        api->surfaceFlush(surface);
    }
    if (drawn) {
        const unsigned char* data = api->surfaceData(surface);
        // The stride is in bytes and belongs to cairo; rows must be stepped by it, not by an
        // assumed side * 4.
        int stride = api->surfaceStride(surface);
        picture->width = picture->height = side;
        picture->rgba.assign(static_cast<size_t>(side) * side * 4, 0);
        for (int y = 0; y < side; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < side; ++x) {
                uint32_t p = row[x];  // premultiplied 0xAARRGGBB
                uint8_t* out = &picture->rgba[(static_cast<size_t>(y) * side + x) * 4];
                // Shifting the whole 32-bit value gives the right channels on either byte order;
                // copying bytes would not. The colours are already premultiplied, as Picture
                // requires.
                out[0] = static_cast<uint8_t>(p >> 16);
                out[1] = static_cast<uint8_t>(p >> 8);
                out[2] = static_cast<uint8_t>(p);
                out[3] = static_cast<uint8_t>(p >> 24);
            }
        }
    }
    // Only after the copy, since the pixel data belongs to the surface. Both objects are released
    // whether or not the drawing worked.
    api->surfaceDestroy(surface);
    api->objectUnref(handle);
    return drawn;
}

// The picture fitted into a side x side square, centred: each pixel the average of the source
// area it covers, so a shrink keeps thin lines as shades rather than dropping them.
Picture FitSquare(const Picture& in, int side) {
    Picture out;
    out.width = out.height = side;
    // Zero is fully transparent, so the margins around a picture that is not square need no
    // further work.
    out.rgba.assign(static_cast<size_t>(side) * side * 4, 0);
    double scale = static_cast<double>(side) / std::max(in.width, in.height);
    // A 64 x 32 picture in a 32 square gets scale 0.5, so w = 32, h = 16 and top = 8. The minimum
    // of 1 keeps a very thin picture, such as 1000 x 1 in 16, from vanishing and sx or sy from
    // dividing by zero.
    int w = std::max(1, static_cast<int>(std::lround(in.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(in.height * scale)));
    int left = (side - w) / 2, top = (side - h) / 2;
    // Taken from the rounded w and h rather than from scale, so the output pixels cover the source
    // exactly from edge to edge.
    double sx = static_cast<double>(in.width) / w, sy = static_cast<double>(in.height) / h;
    for (int y = 0; y < h; ++y) {
        double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < w; ++x) {
            double x0 = x * sx, x1 = (x + 1) * sx;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            // The bound on in.height guards against y1 landing slightly past the last row through
            // floating-point error; the inner loop does the same for columns.
            for (int v = static_cast<int>(y0); v < in.height && v < y1; ++v) {
                double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
                for (int u = static_cast<int>(x0); u < in.width && u < x1; ++u) {
                    // The share of source column u that lies in the output pixel. Shrinking 3
                    // columns to 2 gives sx = 1.5, so the first output pixel takes column 0 with
                    // weight 1 and column 1 with weight 0.5.
                    double wx = std::min<double>(u + 1, x1) - std::max<double>(u, x0);
                    const uint8_t* p = &in.rgba[(static_cast<size_t>(v) * in.width + u) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c] * wx * wy;
                    area += wx * wy;
                }
            }
            uint8_t* o = &out.rgba[(static_cast<size_t>(top + y) * side + left + x) * 4];
            // Dividing by the area gathered, not a fixed one, keeps the weights summing to 1 at
            // the edges; an empty area gives 0 instead of a division by zero.
            for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>(std::lround(area > 0 ? sum[c] / area : 0));
        }
    }
    return out;
}

// Ignores case, so "LOGO.SVG" counts as an SVG; a text shorter than the suffix is refused before
// the pointer is moved.
bool EndsWith(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

}  // namespace

// Returns false for a side outside 1 to 1024, an unreadable file or a picture that cannot be
// decoded. The contents of png count only after true, since a late failure can leave it changed.
bool MakeDeviceIcon(const std::string& hostPath, int side, std::string* png) {
    if (side <= 0 || side > MAX_SIDE) return false;
    std::string bytes;
    if (HostReadRegularFile(hostPath, MAX_PICTURE_BYTES, &bytes) != HostFileCheck::OPENED) return false;
    Picture picture;
    // The file name alone chooses the decoder; whatever does not end in .svg is tried as a PNG and
    // fails there if it is something else.
    if (EndsWith(hostPath, ".svg")) {
        if (!RenderSvg(bytes, side, &picture)) return false;
    } else {
        Picture decoded;
        if (!DecodePng(bytes, &decoded)) return false;
        // A picture already of the right size is taken unchanged; RenderSvg draws at the wanted
        // size itself and needs no fitting.
        picture = decoded.width == side && decoded.height == side ? decoded : FitSquare(decoded, side);
    }
    // Left half: the premultiplied colours; right half: the coverage.
    std::vector<uint8_t> rgb(static_cast<size_t>(side) * 2 * side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * side + x) * 4];
            uint8_t* colour = &rgb[(static_cast<size_t>(y) * 2 * side + x) * 3];
            // Rows are 2 * side pixels long, so coverage sits side pixels after its colour. With
            // side 32, the pixel x = 5, y = 1 has its colour at pixel 69 and its coverage at pixel
            // 101.
            uint8_t* cover = &rgb[(static_cast<size_t>(y) * 2 * side + side + x) * 3];
            colour[0] = p[0];
            colour[1] = p[1];
            colour[2] = p[2];
            // Alpha is repeated in all three channels as a grey, because the output format has no
            // alpha channel.
            cover[0] = cover[1] = cover[2] = p[3];
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(2 * side);
    image.height = static_cast<png_uint_32>(side);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer given, this call only works out the size in bytes that the second call needs.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return false;
    png->assign(size, '\0');
    if (!png_image_write_to_memory(&image, png->data(), &size, 0, rgb.data(), 0, nullptr)) return false;
    // The second call sets size to the bytes it wrote, so the string is cut to the actual PNG.
    png->resize(size);
    return true;
}
