// An icon file is a PNG as the device tool writes it: twice as wide as high, the picture over
// black (its colours times its coverage) on the left and its coverage as grey on the right, since
// the platform's decoder drops alpha. It is laid over the row's solid background once, at the
// row's size, each icon pixel the average of the picture pixels it covers. A square picture is
// taken as it is, opaque.
#include "Tarvel/presentation/row_icons.h"

#include <vector>

#include "Tarvel/catalogue/item_store.h"
#include "shared/skin/skin.h"

namespace {

enum IconState : BYTE { ICON_UNREAD = 0, ICON_NONE, ICON_READY };

struct RowIconEntry {
    IconState state;
    HBITMAP bitmap;
};

// A long page scrolled from end to end would keep an icon for each of its rows: past this many
// (9 MiB of pictures at scale 3) every icon is dropped, and the rows drawn next read theirs again.
#define MAX_KEPT_ICONS 256

// Per page: which rows have been looked at, and what they gave.
struct RowIconTable {
    std::vector<RowIconEntry> rows;
    LONG kept;  // rows whose icon is ready
    DWORD pageSerial;
    LONG side;
    COLORREF background;
    HDC pictureDC;  // kept for the copies and the decoding
};

RowIconTable rowIcons;

HDC PictureDC() {
    if (rowIcons.pictureDC == NULL) rowIcons.pictureDC = CreateCompatibleDC(NULL);
    return rowIcons.pictureDC;
}

BYTE Red(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
BYTE Green(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
BYTE Blue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// A top-down 32-bit section of width x height whose pixels (0x00RRGGBB words) are at *bits.
HBITMAP CreatePixels(HDC like, LONG width, LONG height, DWORD** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = NULL;
    HBITMAP bitmap = CreateDIBSection(like, &info, DIB_RGB_COLORS, &pixels, NULL, 0);
    *bits = static_cast<DWORD*>(pixels);
    if (bitmap != NULL && pixels == NULL) {
        DeleteObject(bitmap);
        return NULL;
    }
    return bitmap;
}

// The picture laid over the background at side x side; NULL when it is not one of the two forms.
HBITMAP ComposeIcon(HDC like, HBITMAP picture, LONG side, COLORREF background) {
    BITMAP info = {};
    if (GetObjectW(picture, sizeof info, &info) == 0 || info.bmHeight <= 0) return NULL;
    LONG n = info.bmHeight;
    LONG width = info.bmWidth;
    bool covered = width == 2 * n;
    if (!covered && width != n) return NULL;
    // The decoded picture's pixels, read through a section of its own.
    DWORD* in = NULL;
    DWORD* out = NULL;
    HBITMAP source = CreatePixels(like, width, n, &in);
    HBITMAP icon = CreatePixels(like, side, side, &out);
    HDC from = CreateCompatibleDC(like);
    if (source == NULL || icon == NULL || from == NULL) {
        if (source != NULL) DeleteObject(source);
        if (icon != NULL) DeleteObject(icon);
        if (from != NULL) DeleteDC(from);
        return NULL;
    }
    HDC to = PictureDC();
    HGDIOBJ oldFrom = SelectObject(from, picture);
    HGDIOBJ oldTo = SelectObject(to, source);
    BitBlt(to, 0, 0, width, n, from, 0, 0, SRCCOPY);
    SelectObject(to, oldTo);
    SelectObject(from, oldFrom);
    DeleteDC(from);
    GdiFlush();
    const LONG bg[3] = {Red(background), Green(background), Blue(background)};
    if (n == side) {
        // The usual case, a picture made for this scale: one pixel each, a constant divisor.
        for (LONG y = 0; y < side; y++) {
            const DWORD* row = in + y * width;
            for (LONG x = 0; x < side; x++) {
                DWORD c = row[x];
                LONG rest = 255 - (covered ? static_cast<LONG>((row[n + x] >> 16) & 0xFF) : 255);
                LONG r = (static_cast<LONG>((c >> 16) & 0xFF) * 255 + bg[0] * rest + 127) / 255;
                LONG g = (static_cast<LONG>((c >> 8) & 0xFF) * 255 + bg[1] * rest + 127) / 255;
                LONG b = (static_cast<LONG>(c & 0xFF) * 255 + bg[2] * rest + 127) / 255;
                out[y * side + x] = static_cast<DWORD>((r > 255 ? 255 : r) << 16 | (g > 255 ? 255 : g) << 8 |
                                                       (b > 255 ? 255 : b));
            }
        }
        DeleteObject(source);
        return icon;
    }
    for (LONG y = 0; y < side; y++) {
        LONG v0 = y * n / side, v1 = (y + 1) * n / side;
        if (v1 <= v0) v1 = v0 + 1;
        for (LONG x = 0; x < side; x++) {
            LONG u0 = x * n / side, u1 = (x + 1) * n / side;
            if (u1 <= u0) u1 = u0 + 1;
            LONG sum[3] = {0, 0, 0}, cover = 0, count = 0;
            for (LONG v = v0; v < v1; v++) {
                const DWORD* row = in + v * width;
                for (LONG u = u0; u < u1; u++) {
                    DWORD c = row[u];  // 0x00RRGGBB
                    sum[0] += (c >> 16) & 0xFF;
                    sum[1] += (c >> 8) & 0xFF;
                    sum[2] += c & 0xFF;
                    cover += covered ? ((row[n + u] >> 16) & 0xFF) : 255;
                    count++;
                }
            }
            // colour + background * (1 - coverage), over the count pixels averaged.
            LONG full = count * 255;
            DWORD mixed = 0;
            for (int k = 0; k < 3; k++) {
                LONG value = (sum[k] * 255 + bg[k] * (full - cover) + full / 2) / full;
                mixed = mixed << 8 | static_cast<DWORD>(value > 255 ? 255 : value);
            }
            out[y * side + x] = mixed;
        }
    }
    DeleteObject(source);
    return icon;
}

// Every row as not yet looked at.
void DropIcons() {
    for (RowIconEntry& entry : rowIcons.rows) {
        if (entry.bitmap != NULL) DeleteObject(entry.bitmap);
        entry = RowIconEntry{ICON_UNREAD, NULL};
    }
    rowIcons.kept = 0;
}

void ForgetIcons() {
    DropIcons();
    rowIcons.rows.clear();
}

}  // namespace

void ForgetRowIcons() {
    ForgetIcons();
    if (rowIcons.pictureDC != NULL) DeleteDC(rowIcons.pictureDC);
    rowIcons.pictureDC = NULL;
}

HBITMAP RowIcon(HDC like, LONG index, LONG side) {
    if (index < 0 || index >= itemStore.count || side <= 0) return NULL;
    COLORREF background = SkinColor(SKIN_COLOR_ROW_BACKGROUND);
    if (rowIcons.pageSerial != itemStore.pageSerial || rowIcons.side != side || rowIcons.background != background ||
        rowIcons.rows.size() != static_cast<size_t>(itemStore.count)) {
        ForgetIcons();
        rowIcons.rows.assign(static_cast<size_t>(itemStore.count), RowIconEntry{ICON_UNREAD, NULL});
        rowIcons.pageSerial = itemStore.pageSerial;
        rowIcons.side = side;
        rowIcons.background = background;
    }
    RowIconEntry& entry = rowIcons.rows[static_cast<size_t>(index)];
    if (entry.state != ICON_UNREAD) return entry.bitmap;
    if (rowIcons.kept >= MAX_KEPT_ICONS) DropIcons();
    entry.state = ICON_NONE;
    // A record from a cache file may fill its target without a terminator.
    WCHAR shortcut[ITEM_TARGET_CCH];
    WCHAR path[MAX_PATH];
    const ShortcutItem& item = itemStore.records[index];
    if (!CopyTextBounded(shortcut, ITEM_TARGET_CCH, item.target, ITEM_TARGET_CCH) ||
        !ReadShortcutIcon(shortcut, path, MAX_PATH))
        return NULL;
    HBITMAP picture = SHLoadImageFile(path);
    if (picture == NULL) return NULL;
    entry.bitmap = ComposeIcon(like, picture, side, background);
    DeleteObject(picture);
    if (entry.bitmap != NULL) {
        entry.state = ICON_READY;
        rowIcons.kept++;
    }
    return entry.bitmap;
}

void DrawRowIcon(HDC target, HBITMAP icon, LONG x, LONG y, LONG side) {
    HDC source = PictureDC();
    HGDIOBJ old = SelectObject(source, icon);
    BitBlt(target, x, y, side, side, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
}
