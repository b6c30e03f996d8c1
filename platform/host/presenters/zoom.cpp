// The screen into a window's pixels by a whole zoom: a zoomed row is made once and copied into
// the rows it covers. And back: a window point, or a window's new size, on the device screen.
#include "platform/host/presenters/zoom.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "platform/host/internal/display.h"

namespace {

// Each pixel `zoom` times over; a fixed zoom lets the compiler widen whole vectors at a time.
template <int ZOOM>
void WidenBy(const uint32_t* from, int count, uint32_t* out) {
    for (int x = 0; x < count; ++x) {
        for (int k = 0; k < ZOOM; ++k) out[x * ZOOM + k] = from[x];
    }
}

#if defined(__SSE2__)
// Zoom 2, the usual one on a desktop: four pixels become eight in two stores.
void WidenTwice(const uint32_t* from, int count, uint32_t* out) {
    int x = 0;
    // Stops while fewer than four pixels remain, so no load reads past count: for 10 pixels x ends
    // at 8.
    for (; x + 4 <= count; x += 4) {
        __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        // From pixels a b c d the low unpack makes a a b b and the high one c c d d, which keeps
        // them in order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi32(four, four));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4), _mm_unpackhi_epi32(four, four));
    }
    // The 0 to 3 pixels left over go one by one.
    WidenBy<2>(from + x, count - x, out + 2 * x);
}
#endif

void Widen(const uint32_t* from, int count, int zoom, uint32_t* out) {
    switch (zoom) {
    case 2:
#if defined(__SSE2__)
        return WidenTwice(from, count, out);
#else
        return WidenBy<2>(from, count, out);
#endif
    case 3:
        return WidenBy<3>(from, count, out);
    case 4:
        return WidenBy<4>(from, count, out);
    default:
        // fill_n returns the end of what it wrote, so out moves on by zoom pixels each time.
        for (int x = 0; x < count; ++x) out = std::fill_n(out, zoom, from[x]);
    }
}

}  // namespace

// Works row by row: a screen row is widened once, then copied to the other window rows it covers.
// The view's pixels begin at the area's top left corner, not the screen's, and its pitch counts
// pixels, while the target's counts bytes.
void HostZoomInto(const HostPixels& target, const HostScreenView& view, const RECT& area, const HostPlacement& at) {
    const int zoom = at.zoom;
    // The window pixels the area covers, cut to the surface.
    int left = std::max(at.offsetX + static_cast<int>(area.left) * zoom, 0);
    int right = std::min(at.offsetX + static_cast<int>(area.right) * zoom, target.width);
    if (left >= right) return;
    size_t bytes = static_cast<size_t>(right - left) * sizeof(uint32_t);
    int columns = static_cast<int>(area.right - area.left);
    // Zoomed rows whole in the surface are widened straight into their first row there.
    bool whole = left == at.offsetX + static_cast<int>(area.left) * zoom &&
                 right == at.offsetX + static_cast<int>(area.right) * zoom;
    // One zoomed row, kept for the next call (presents come from one thread).
    static thread_local std::vector<uint32_t> row;
    if (zoom > 1 && !whole) row.resize(static_cast<size_t>(columns) * zoom);
    auto targetRow = [&](int ty) {
        // The row step is taken in bytes because of the pitch; left is added after the cast and so
        // counts pixels.
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.pixels) + static_cast<size_t>(ty) * target.pitch) + left;
    };
    for (int y = area.top; y < area.bottom; ++y) {
        // The area's row; column x of the screen is from[x - area.left].
        const uint32_t* from = view.pixels + static_cast<size_t>(y - area.top) * view.pitch;
        int firstRow = at.offsetY + y * zoom;
        int dy = 0;
        const uint32_t* wide;
        if (zoom == 1) {
            // Nothing to widen: the screen's row is the source, less the columns cut off at the
            // left. With offsetX -5 and area.left 2, left is 0 and the first 3 pixels are skipped.
            wide = from + (left - at.offsetX - area.left);
        } else if (whole && firstRow >= 0 && firstRow < target.height) {
            uint32_t* out = targetRow(firstRow);
            Widen(from, columns, zoom, out);
            wide = out;
            // The first row is already in place, so copying starts at the second and never copies
            // a row onto itself.
            dy = 1;
        } else {
            Widen(from, columns, zoom, row.data());
            // Skips the widened pixels left of the surface: at zoom 3 with offsetX -4 and
            // area.left 0, the copy starts at the fifth.
            wide = row.data() + (left - at.offsetX - static_cast<int>(area.left) * zoom);
        }
        for (; dy < zoom; ++dy) {
            int ty = firstRow + dy;
            // A zoomed row may straddle the top or bottom of the surface, so each copy is checked
            // by itself.
            if (ty < 0 || ty >= target.height) continue;
            std::memcpy(targetRow(ty), wide, bytes);
        }
    }
}

void HostFillAround(const HostPixels& target, int sw, int sh, const HostPlacement& at) {
    int left = at.offsetX, top = at.offsetY, right = at.offsetX + sw * at.zoom, bottom = at.offsetY + sh * at.zoom;
    auto fill = [&](int x0, int y0, int x1, int y1) {
        // Cutting here lets the calls below pass bands that are empty or reach outside: a negative
        // top, for one, gives no rows.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, target.width), y1 = std::min(y1, target.height);
        for (int y = y0; y < y1 && x0 < x1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.pixels) + static_cast<size_t>(y) * target.pitch);
            std::fill(row + x0, row + x1, 0u);
        }
    };
    // The bands above and below take the full width, those beside only the rows between. For 240 x
    // 320 at zoom 2 centred in 1000 x 700, the side bands are columns 0 to 259 and 740 to 999,
    // rows 30 to 669.
    fill(0, 0, target.width, top);
    fill(0, bottom, target.width, target.height);
    fill(0, top, left, bottom);
    fill(right, top, target.width, bottom);
}

// Reads the edge pixels back from target, so the area must have been zoomed into it first.
void HostExtendEdges(const HostPixels& target, int sw, int sh, const HostPlacement& at, const RECT& area) {
    int right = at.offsetX + sw * at.zoom, bottom = at.offsetY + sh * at.zoom;
    // The edge pixels at right - 1 and bottom - 1 must lie within target to be read.
    if (right <= 0 || bottom <= 0 || right > target.width || bottom > target.height) return;
    auto rowAt = [&](int y) {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.pixels) + static_cast<size_t>(y) * target.pitch);
    };
    int top = std::max(at.offsetY + static_cast<int>(area.top) * at.zoom, 0);
    int last = std::min(at.offsetY + static_cast<int>(area.bottom) * at.zoom, bottom);
    // Only an area that reaches the screen's last column can have changed what is carried right.
    // In a window 485 wide, 240 columns at zoom 2 end at 480, and columns 480 to 484 repeat column
    // 479.
    if (area.right >= sw && right < target.width) {
        for (int y = top; y < last; ++y) {
            uint32_t* row = rowAt(y);
            std::fill(row + right, row + target.width, row[right - 1]);
        }
    }
    if (area.bottom >= sh && bottom < target.height) {
        int left = std::max(at.offsetX + static_cast<int>(area.left) * at.zoom, 0);
        // With the last column in the area the copy runs to the window's edge and fills the corner
        // too. That needs the loop above to have run first, as it extended the row at bottom - 1
        // which is copied here.
        int end = area.right >= sw ? target.width : std::min(at.offsetX + static_cast<int>(area.right) * at.zoom, target.width);
        if (left >= end) return;
        const uint32_t* edge = rowAt(bottom - 1);
        for (int y = bottom; y < target.height; ++y)
            std::memcpy(rowAt(y) + left, edge + left, static_cast<size_t>(end - left) * sizeof(uint32_t));
    }
}

HostPlacement HostFitPlacement(int targetWidth, int targetHeight, int width, int height) {
    HostPlacement placement;
    // The tighter side decides: 240 x 320 in 1000 x 700 gives min(4, 2) = 2 and offsets 260 and
    // 30. A target smaller than the screen still gets zoom 1, with negative offsets that cut both
    // sides alike. Width and height must not be zero.
    placement.zoom = std::max(1, std::min(targetWidth / width, targetHeight / height));
    placement.offsetX = (targetWidth - width * placement.zoom) / 2;
    placement.offsetY = (targetHeight - height * placement.zoom) / 2;
    return placement;
}

void HostScreenFollowWindow(int width, int height, int zoom) {
    if (width <= 0 || height <= 0) return;
    int sw, sh;
    HostScreenAfterResize(width, height, zoom, &sw, &sh);
    // A window size that comes out at the present screen size leaves the screen alone.
    if (sw != HostScreenWidth() || sh != HostScreenHeight()) HostResizeScreen(sw, sh);
}

// The result is not held to the screen: a point in the bands beside it can come out negative or
// past the last pixel. Division drops the fraction towards zero, so at offset 260 and zoom 2 both
// 300 and 301 give 20, and 259 gives 0.
void HostUnzoomPoint(const HostPlacement& at, int wx, int wy, int* x, int* y) {
    *x = (wx - at.offsetX) / at.zoom;
    *y = (wy - at.offsetY) / at.zoom;
}

RECT HostZoomedArea(const HostPixels& target, const RECT& area, const HostPlacement& at) {
    int zoom = at.zoom;
    // An area wholly outside the target comes out with left >= right or top >= bottom, to be taken
    // as empty.
    return RECT{std::max(at.offsetX + static_cast<int>(area.left) * zoom, 0),
                std::max(at.offsetY + static_cast<int>(area.top) * zoom, 0),
                std::min(at.offsetX + static_cast<int>(area.right) * zoom, target.width),
                std::min(at.offsetY + static_cast<int>(area.bottom) * zoom, target.height)};
}

void HostMakeOpaque(const HostPixels& target, const RECT& area) {
    // The area is in window pixels, not screen pixels, and is cut to the target here. The colour
    // bytes stay: 0x00123456 becomes 0xFF123456.
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, target.height); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.pixels) + static_cast<size_t>(y) * target.pitch);
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, target.width); ++x) row[x] |= 0xFF000000u;
    }
}
