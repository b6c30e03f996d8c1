// The screen as the user sees it: the visible windows at their places, under the host's own task
// bar (top) and menu bar (bottom) when SHFullScreen leaves them shown.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/api/gdi.h"
#include "platform/host/api/kernel.h"
#include "platform/host/internal/display.h"
#include "platform/host/windowing/window_state.h"

namespace {

// Colours of the host bars: a deep blue band with a lighter edge towards the programs.
const COLORREF BAR_COLOR = RGB(22, 46, 92);
const COLORREF BAR_EDGE_COLOR = RGB(76, 108, 168);
const COLORREF BAR_TEXT_COLOR = RGB(255, 255, 255);
const COLORREF START_OUTER_COLOR = RGB(250, 250, 250);
const COLORREF START_INNER_COLOR = RGB(46, 150, 236);

// The composed screen, rows packed without padding, so row y starts at y * width. screenSurface
// points into this buffer, which is why EnsureScreen must run before either is used.
std::vector<uint32_t> screenPixels;
HostSurface screenSurface{};
// What changed on the screen since the last present: one bounding rectangle.
struct ScreenChanges {
    // Guards the two fields below and is held only while they are read or merged, never while
    // windows are composed.
    std::mutex lock;
    // Starts true with an unbounded area, so the first present shows the whole screen.
    bool any = true;
    RECT area{0, 0, INT_MAX / 2, INT_MAX / 2};
};
ScreenChanges changes;
HFONT barFont = nullptr;
int barFontUnit = 0;

// Brings the buffer to the current screen size. New pixels start black and mark everything dirty;
// the surface is rebuilt on each call because assign may have moved the pixels.
void EnsureScreen() {
    int width, height;
    HostScreenSize(&width, &height);
    size_t size = static_cast<size_t>(width) * height;
    if (screenPixels.size() != size) {
        screenPixels.assign(size, 0);
        HostMarkScreenDirty();
    }
    screenSurface = HostSurface{screenPixels.data(), width, height, width};
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The null pen keeps the ellipse free of an outline. The old brush goes back into the DC before
// the new one is deleted, as GDI objects must not be deleted while selected.
void Disc(HDC dc, int cx, int cy, int radius, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, cx - radius, cy - radius, cx + radius, cy + radius);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

// Keeps one font for the last unit asked and deletes it when the unit changes, so callers must
// select it out of their DC again, as DrawTaskBar does.
HFONT BarFont(int unit) {
    if (barFont && barFontUnit == unit) return barFont;
    if (barFont) DeleteObject(barFont);
    LOGFONTW font{};
    font.lfHeight = 13 * unit;
    font.lfWeight = FW_SEMIBOLD;
    font.lfQuality = CLEARTYPE_QUALITY;
    const char16_t face[] = u"Tahoma";
    // The size includes the terminating zero of the face name.
    std::memcpy(font.lfFaceName, face, sizeof face);
    barFont = CreateFontIndirectW(&font);
    barFontUnit = unit;
    return barFont;
}

void DrawTaskBar(HDC dc, int unit, int width, int height) {
    Fill(dc, 0, 0, width, height, BAR_COLOR);
    Fill(dc, 0, height - unit, width, height, BAR_EDGE_COLOR);
    if (hostWindowing.bars.startIcon) {
        // The outer disc has a radius of 9 units and its centre 13 units from the left, so it
        // spans units 4 to 22.
        int cx = 4 * unit + 9 * unit, cy = height / 2;
        Disc(dc, cx, cy, 9 * unit, START_OUTER_COLOR);
        Disc(dc, cx, cy, 5 * unit, START_INNER_COLOR);
    }
    WCHAR time[32] = {};
    // When no time can be formatted, the bar is drawn without a clock.
    if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, time, 32) > 0) {
        HGDIOBJ oldFont = SelectObject(dc, BarFont(unit));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, BAR_TEXT_COLOR);
        SetTextAlign(dc, TA_RIGHT | TA_TOP);
        // The preset height is what centres the text if measuring leaves the extent untouched.
        SIZE extent{0, 13 * unit};
        UINT length = static_cast<UINT>(wcslen(time));
        GetTextExtentPoint32W(dc, time, static_cast<int>(length), &extent);
        // With TA_RIGHT the x given is where the text ends, 6 units before the screen's edge. The
        // edge line is left out of the centring: height 26, unit 1 and text 13 high give (26 - 1 -
        // 13) / 2 = 6.
        ExtTextOutW(dc, width - 6 * unit, (height - unit - extent.cy) / 2, 0, nullptr, time, length, nullptr);
        SelectObject(dc, oldFont);
    }
}

void DrawMenuBar(HDC dc, int unit, int top, int width, int height) {
    Fill(dc, 0, top, width, top + height, BAR_COLOR);
    Fill(dc, 0, top, width, top + unit, BAR_EDGE_COLOR);
    if (!hostWindowing.bars.sipButton) return;
    // The input panel's button: a small keyboard, two rows of keys over a space bar.
    int w = 22 * unit, h = 14 * unit;
    int left = (width - w) / 2, y = top + unit + (height - unit - h) / 2;
    Fill(dc, left, y, left + w, y + h, BAR_TEXT_COLOR);
    Fill(dc, left + unit, y + unit, left + w - unit, y + h - unit, BAR_COLOR);
    for (int row = 0; row < 2; ++row) {
        for (int key = 0; key < 5; ++key) {
            // Keys are 2 units wide at steps of 4, so the fifth spans units 18 to 20 of 22,
            // leaving the same margin as on the left. The rows end at unit 7, one above the space
            // bar.
            int kx = left + 2 * unit + key * 4 * unit, ky = y + 2 * unit + row * 3 * unit;
            Fill(dc, kx, ky, kx + 2 * unit, ky + 2 * unit, BAR_TEXT_COLOR);
        }
    }
    Fill(dc, left + 6 * unit, y + 8 * unit, left + w - 6 * unit, y + 10 * unit, BAR_TEXT_COLOR);
}

}  // namespace

void HostMarkScreenDirty() { HostMarkScreenAreaDirty(RECT{0, 0, INT_MAX / 2, INT_MAX / 2}); }

// Merges into one bounding rectangle, which may take in unchanged pixels: (0,0,10,10) and
// (50,50,60,60) become (0,0,60,60). Empty areas are dropped first, as they would stretch it for
// nothing. The area is not clipped here but when it is taken.
void HostMarkScreenAreaDirty(const RECT& area) {
    if (area.left >= area.right || area.top >= area.bottom) return;
    std::lock_guard<std::mutex> guard(changes.lock);
    if (changes.any) {
        changes.area = RECT{std::min(changes.area.left, area.left), std::min(changes.area.top, area.top),
                            std::max(changes.area.right, area.right), std::max(changes.area.bottom, area.bottom)};
    } else {
        changes.area = area;
        changes.any = true;
    }
}

HostSurface* HostScreenSurface() {
    // Presents leave the screen's own pixels behind where one window showed alone.
    HostComposeScreen();
    // The surface shares screenPixels, so its contents last until the next compose and its pointer
    // until the next change of size.
    return &screenSurface;
}

bool HostPointInBars(int x, int y) {
    if (!hostWindowing.bars.taskBar) return false;
    // With a screen 320 high and bars of 26, rows 0 to 25 and 294 to 319 belong to the bars.
    return y < HostBarHeight() || y >= HostScreenHeight() - HostBarHeight();
}

namespace {

// Measured by the surface's size, not the rectangle's right and bottom, since the pixels are what
// gets copied. A window without pixels covers nothing.
bool Covers(const HostWindow* window, const RECT& area) {
    const HostSurface& s = window->surface;
    return s.pixels && window->rect.left <= area.left && window->rect.top <= area.top &&
           window->rect.left + s.width >= area.right && window->rect.top + s.height >= area.bottom;
}

// Strict comparisons, because right and bottom are exclusive: a window ending at 100 does not meet
// an area starting at 100.
bool Meets(const HostWindow* window, const RECT& area) {
    const HostSurface& s = window->surface;
    return s.pixels && window->rect.left < area.right && window->rect.top < area.bottom &&
           window->rect.left + s.width > area.left && window->rect.top + s.height > area.top;
}

bool BarsMeet(const RECT& area) {
    if (!hostWindowing.bars.taskBar) return false;
    int height = HostBarHeight();
    return area.top < height || area.bottom > screenSurface.height - height;
}

// Composes the windows' pixels in one area of the screen in z-order (the caller holds the window
// lock), from the highest that covers it whole (nothing below that one shows there), else on black.
void ComposeWindows(const RECT& area, const std::vector<HostWindow*>& order) {
    int sw = screenSurface.width, sh = screenSurface.height;
    size_t first = order.size();
    while (first > 0 && !Covers(order[first - 1], area)) --first;
    // The search stops one past the covering window, hence the step back below: if order[1] of
    // three covers the area, first is 2 and becomes 1. Zero means none covers it, and the area is
    // blackened. It must already lie within the screen, as the fill checks no bounds.
    if (first == 0) {
        for (int y = area.top; y < area.bottom; ++y)
            std::fill_n(&screenPixels[static_cast<size_t>(y) * sw + area.left], area.right - area.left, 0u);
    } else {
        --first;
    }
    for (size_t i = first; i < order.size(); ++i) {
        HostWindow* window = order[i];
        const HostSurface& s = window->surface;
        if (!s.pixels) continue;
        int x0 = std::max<int>({window->rect.left, 0, area.left}), y0 = std::max<int>({window->rect.top, 0, area.top});
        int x1 = std::min<int>({window->rect.left + s.width, sw, area.right});
        int y1 = std::min<int>({window->rect.top + s.height, sh, area.bottom});
        // A negative width would turn into a huge byte count in memcpy; an empty height just skips
        // the loop.
        if (x1 <= x0) continue;
        for (int y = y0; y < y1; ++y) {
            // The pitch counts pixels, not bytes.
            const uint32_t* from = s.pixels + static_cast<size_t>(y - window->rect.top) * s.pitch + (x0 - window->rect.left);
            std::memcpy(&screenPixels[static_cast<size_t>(y) * sw + x0], from, sizeof(uint32_t) * (x1 - x0));
        }
    }
}

// The bars over the windows when the area reaches them (they are small and drawn whole).
void DrawBarsOver(const RECT& area) {
    if (!BarsMeet(area)) return;
    int sw = screenSurface.width, sh = screenSurface.height;
    int unit = HostDisplayUnit(), height = HostBarHeight();
    if (HDC dc = HostCreateSurfaceDC(&screenSurface)) {
        DrawTaskBar(dc, unit, sw, height);
        DrawMenuBar(dc, unit, sh - height, sw, height);
        HostDeleteSurfaceDC(dc);
    }
}

}  // namespace

// Composes everything regardless of the recorded changes and leaves them recorded, so a capture
// does not cost the next present its update.
const std::vector<uint32_t>& HostComposeScreen() {
    EnsureScreen();
    RECT whole{0, 0, screenSurface.width, screenSurface.height};
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        ComposeWindows(whole, HostWindowsInZOrder());
    }
    DrawBarsOver(whole);
    return screenPixels;
}

// Takes the recorded changes and points the view at the top left pixel of the changed area, either
// in a window's own surface or in screenPixels. The view only borrows those pixels, and the window
// lock taken here is released on return. False means there is nothing to show.
bool HostComposeScreenChanges(RECT* changed, HostScreenView* view) {
    // Must come before changes.lock is taken: a change of size marks the screen dirty, which takes
    // that same non-recursive lock.
    EnsureScreen();
    RECT area;
    {
        std::lock_guard<std::mutex> guard(changes.lock);
        if (!changes.any) return false;
        // Cleared before composing, so a change marked meanwhile is kept for the next present.
        changes.any = false;
        area = RECT{std::max<LONG>(changes.area.left, 0), std::max<LONG>(changes.area.top, 0),
                    std::min<LONG>(changes.area.right, screenSurface.width),
                    std::min<LONG>(changes.area.bottom, screenSurface.height)};
    }
    // The change lay wholly off the screen.
    if (area.left >= area.right || area.top >= area.bottom) return false;
    *changed = area;
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        std::vector<HostWindow*> order = HostWindowsInZOrder();
        // Usually one window alone shows where the screen changed: its own pixels need no copy first.
        size_t searched = BarsMeet(area) ? 0 : order.size();
        // Walks from the top window down, skipping those that do not touch the area. The first
        // that does must cover it whole; if it covers only a part, several layers may show and the
        // area is composed. Where the bars reach in, the search is skipped, since they are drawn
        // into screenPixels.
        for (size_t i = searched; i-- > 0;) {
            const HostWindow* window = order[i];
            if (!Meets(window, area)) continue;
            if (!Covers(window, area)) break;
            const HostSurface& s = window->surface;
            // For an area starting at row 100 in a window whose top is 26, this is row 74 of the
            // window's surface.
            view->pixels = s.pixels + static_cast<size_t>(area.top - window->rect.top) * s.pitch + (area.left - window->rect.left);
            view->pitch = static_cast<size_t>(s.pitch);
            return true;
        }
        ComposeWindows(area, order);
    }
    DrawBarsOver(area);
    view->pixels = screenPixels.data() + static_cast<size_t>(area.top) * screenSurface.width + area.left;
    view->pitch = static_cast<size_t>(screenSurface.width);
    return true;
}

namespace {

bool WritePngFile(FILE* file, const uint32_t* pixels, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Made before setjmp, so that the error path's return still frees it.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    // libpng reports errors by jumping back here, so a failure in any call below ends in this
    // cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            // The casts keep the low byte: 0x00336699 gives 0x33, 0x66 and 0x99.
            row[x * 3] = static_cast<png_byte>(p >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Whole or not at all: a reader waiting for the picture never sees a part of it.
bool HostWritePng(const std::string& path, const uint32_t* pixels, int width, int height) {
    // Beside the target, so the rename stays within one file system and replaces the old picture
    // in one step. The process id keeps several processes from writing the same temporary file.
    std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = WritePngFile(file, pixels, width, height);
    // fclose stands first so that it runs even after a failed write; buffered data may also fail
    // only here.
    written = std::fclose(file) == 0 && written;
    written = written && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) std::remove(temporary.c_str());
    return written;
}
