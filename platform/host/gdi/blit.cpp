// Copies between surfaces: BitBlt, StretchBlt (nearest pixel), AlphaBlend (constant alpha), and
// single pixels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/gdi/blend.h"
#include "platform/host/gdi/objects.h"

namespace {

// The part of a copy that lands inside the destination's clip and reads inside the source.
struct Span {
    long long x0, y0, x1, y1;  // destination pixels
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

Span ClipCopy(const RECT& clip, long long x, long long y, long long width, long long height) {
    return Span{std::max<long long>(x, clip.left), std::max<long long>(y, clip.top),
                std::min<long long>(x + width, clip.right), std::min<long long>(y + height, clip.bottom)};
}

bool FillRop(GdiDc* dc, int x, int y, int width, int height, DWORD rop) {
    uint32_t pixel;
    if (rop == BLACKNESS) {
        pixel = 0;
    } else if (rop == WHITENESS) {
        pixel = 0xFFFFFF;
    } else if (rop == PATCOPY) {
        GdiBrush* brush = GdiFindOf<GdiBrush>(dc->brush);
        if (!brush || brush->hollow) return true;
        pixel = PixelOfColor(brush->color);
    } else {
        return false;
    }
    GdiFillClipped(dc, x, y, static_cast<long long>(x) + width, static_cast<long long>(y) + height, pixel);
    return true;
}

uint32_t* Row(HostSurface* surface, long long y) { return surface->pixels + y * surface->pitch; }

// Which source pixel each destination pixel of a stretch takes, per axis, as the platform picks
// it (i counts from the destination rectangle's edge, s and d are the source and destination
// extents):
//   enlarging, either axis: the one under the pixel's centre, a centre on a seam taking the
//     pixel before it: floor(((2i + 1)s - 1) / 2d);
//   shrinking columns: the one half a source pixel in from the pixel's right edge:
//     floor((2(i + 1)s - d) / 2d);
//   shrinking rows: the one half a source pixel in from the pixel's top edge:
//     floor((2is + d) / 2d);
//   StretchBlt shrinking to a single column takes the column before that one; AlphaBlend does not.
// As i * step + bias with both terms non-negative, the division is the floor.
enum class Axis { COLUMNS, ROWS };

struct AxisMap {
    long long srcStart, destStart, step, bias, divisor;
    long long At(long long destIndex) const { return srcStart + ((destIndex - destStart) * step + bias) / divisor; }
};

AxisMap MakeAxisMap(Axis axis, long long srcStart, long long srcSize, long long destStart, long long destSize,
                    bool singleColumnShift) {
    AxisMap m{srcStart, destStart, 2 * srcSize, 0, 2 * destSize};
    if (srcSize <= destSize)
        m.bias = srcSize - 1;
    else if (axis == Axis::ROWS)
        m.bias = destSize;
    else
        m.bias = 2 * srcSize - destSize - (singleColumnShift && destSize == 1 ? 2 : 0);
    return m;
}

void MapAxis(std::vector<int>* map, long long from, long long count, const AxisMap& m) {
    map->resize(static_cast<size_t>(count));
    for (long long i = 0; i < count; ++i) (*map)[static_cast<size_t>(i)] = static_cast<int>(m.At(from + i));
}

// Limits the destination span to the pixels whose mapped source lies within [0, limit).
void LimitToSource(long long* first, long long* last, const AxisMap& m, long long limit) {
    while (*first < *last && m.At(*first) < 0) ++*first;
    while (*first < *last && m.At(*last - 1) >= limit) --*last;
    // The map is monotonic, so the ends decide; the loops above run only over the stray edge.
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    GdiDc* d = GdiFindDc(dest);
    HostSurface* ds = GdiSurface(d);
    if (!ds) return FALSE;
    if (rop != SRCCOPY) return FillRop(d, x, y, width, height, rop) ? TRUE : FALSE;
    HostSurface* ss = GdiSurface(GdiFindDc(src));
    if (!ss) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;

    Span span = ClipCopy(GdiClip(d), x, y, width, height);
    long long dx = static_cast<long long>(x) - srcX, dy = static_cast<long long>(y) - srcY;
    span.x0 = std::max(span.x0, dx);
    span.y0 = std::max(span.y0, dy);
    span.x1 = std::min(span.x1, dx + ss->width);
    span.y1 = std::min(span.y1, dy + ss->height);
    if (span.Empty()) return TRUE;

    size_t bytes = static_cast<size_t>(span.x1 - span.x0) * sizeof(uint32_t);
    long long rows = span.y1 - span.y0;
    bool sameRows = ds->pixels == ss->pixels && ds->pitch == ss->pitch;
    bool bottomUp = sameRows && dy > 0;  // a copy down within one surface must not read what it wrote
    for (long long i = 0; i < rows; ++i) {
        long long yy = bottomUp ? span.y1 - 1 - i : span.y0 + i;
        uint32_t* to = Row(ds, yy) + span.x0;
        const uint32_t* from = Row(ss, yy - dy) + (span.x0 - dx);
        if (sameRows)
            std::memmove(to, from, bytes);
        else
            std::memcpy(to, from, bytes);
    }
    return TRUE;
}

namespace {

// Four at a time: the stretch's inner loop, cheaper per pixel and steadier across builds.
void GatherRow(uint32_t* to, const uint32_t* from, const int* columns, size_t count) {
    size_t c = 0;
    for (; c + 4 <= count; c += 4) {
        uint32_t a = from[columns[c]], b = from[columns[c + 1]], d = from[columns[c + 2]], e = from[columns[c + 3]];
        to[c] = a;
        to[c + 1] = b;
        to[c + 2] = d;
        to[c + 3] = e;
    }
    for (; c < count; ++c) to[c] = from[columns[c]];
}

// Nearest-pixel copy or constant-alpha blend of the source rectangle over the destination one.
BOOL Stretch(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
             int srcHeight, int alpha, bool singleColumnShift) {
    GdiDc* d = GdiFindDc(dest);
    HostSurface* ds = GdiSurface(d);
    HostSurface* ss = GdiSurface(GdiFindDc(src));
    if (!ds || !ss) return FALSE;
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return TRUE;

    AxisMap columnMap = MakeAxisMap(Axis::COLUMNS, srcX, srcWidth, x, width, singleColumnShift);
    AxisMap rowMap = MakeAxisMap(Axis::ROWS, srcY, srcHeight, y, height, false);
    Span span = ClipCopy(GdiClip(d), x, y, width, height);
    LimitToSource(&span.x0, &span.x1, columnMap, ss->width);
    LimitToSource(&span.y0, &span.y1, rowMap, ss->height);
    if (span.Empty()) return TRUE;

    thread_local std::vector<int> columns, rows;
    MapAxis(&columns, span.x0, span.x1 - span.x0, columnMap);
    MapAxis(&rows, span.y0, span.y1 - span.y0, rowMap);
    size_t count = columns.size();

    // Within one surface the source may be overwritten before it is read: work from a copy.
    std::vector<uint32_t> copy;
    const uint32_t* srcPixels = ss->pixels;
    long long srcPitch = ss->pitch;
    int firstColumn = columns.front();
    if (ds->pixels == ss->pixels) {
        int lastColumn = columns.back(), firstRow = rows.front(), lastRow = rows.back();
        long long w = lastColumn - firstColumn + 1;
        copy.resize(static_cast<size_t>(w * (lastRow - firstRow + 1)));
        for (int r = firstRow; r <= lastRow; ++r)
            std::memcpy(&copy[static_cast<size_t>((r - firstRow) * w)], Row(ss, r) + firstColumn, w * sizeof(uint32_t));
        srcPixels = copy.data() - firstColumn - static_cast<long long>(firstRow) * w;
        srcPitch = w;
    }

    bool identity = srcWidth == width;
    const uint32_t* previousFrom = nullptr;
    uint32_t* previousTo = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t* from = srcPixels + rows[i] * srcPitch;
        uint32_t* to = Row(ds, span.y0 + static_cast<long long>(i)) + span.x0;
        if (alpha < 0) {
            if (from == previousFrom) {
                std::memcpy(to, previousTo, count * sizeof(uint32_t));  // a repeated source row
            } else if (identity) {
                std::memcpy(to, from + firstColumn, count * sizeof(uint32_t));
            } else {
                GatherRow(to, from, columns.data(), count);
            }
            previousFrom = from;
            previousTo = to;
        } else {
            uint32_t a = static_cast<uint32_t>(alpha);
            if (identity) {
                BlendRowConstant(to, from + firstColumn, count, a);
            } else {
                thread_local std::vector<uint32_t> gathered;
                gathered.resize(count);
                GatherRow(gathered.data(), from, columns.data(), count);
                BlendRowConstant(to, gathered.data(), count, a);
            }
        }
    }
    return TRUE;
}

}  // namespace

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    if (rop != SRCCOPY) {
        GdiDc* d = GdiFindDc(dest);
        if (!GdiSurface(d)) return FALSE;
        return FillRop(d, x, y, width, height, rop) ? TRUE : FALSE;
    }
    if (width == srcWidth && height == srcHeight) return BitBlt(dest, x, y, width, height, src, srcX, srcY, rop);
    return Stretch(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, -1, true);
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    if (blend.BlendOp != AC_SRC_OVER) return FALSE;
    HostSurface* ss = GdiSurface(GdiFindDc(src));
    if (!GdiSurface(GdiFindDc(dest)) || !ss) return FALSE;
    // Unlike StretchBlt, a source rectangle reaching outside the source bitmap fails whole.
    if (srcX < 0 || srcY < 0 || static_cast<long long>(srcX) + srcWidth > ss->width ||
        static_cast<long long>(srcY) + srcHeight > ss->height)
        return FALSE;
    // The sources here never carry alpha: AC_SRC_ALPHA is treated as constant alpha alone.
    if (blend.SourceConstantAlpha == 0) return TRUE;
    int alpha = blend.SourceConstantAlpha == 255 ? -1 : blend.SourceConstantAlpha;
    if (alpha < 0 && width == srcWidth && height == srcHeight)
        return BitBlt(dest, x, y, width, height, src, srcX, srcY, SRCCOPY);
    return Stretch(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, alpha, false);
}

COLORREF GetPixel(HDC handle, int x, int y) {
    GdiDc* dc = GdiFindDc(handle);
    RECT clip = GdiClip(dc);
    if (RectEmpty(clip) || x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return CLR_INVALID;
    return ColorOfPixel(Row(GdiSurface(dc), y)[x]);
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
    GdiDc* dc = GdiFindDc(handle);
    RECT clip = GdiClip(dc);
    if (RectEmpty(clip) || x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return CLR_INVALID;
    Row(GdiSurface(dc), y)[x] = PixelOfColor(color);
    return color & 0xFFFFFF;
}
