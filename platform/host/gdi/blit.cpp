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

// Nearest source index for each destination index: the source pixel under the destination
// pixel's centre.
void MapAxis(std::vector<int>* map, long long from, long long count, long long srcStart, long long srcSize,
             long long destStart, long long destSize) {
    map->resize(static_cast<size_t>(count));
    for (long long i = 0; i < count; ++i) {
        long long d = from + i - destStart;
        (*map)[static_cast<size_t>(i)] = static_cast<int>(srcStart + ((2 * d + 1) * srcSize) / (2 * destSize));
    }
}

// Limits the destination span to the pixels whose mapped source lies within [0, limit).
void LimitToSource(long long* first, long long* last, long long destStart, long long destSize, long long srcStart,
                   long long srcSize, long long limit) {
    auto map = [&](long long d) { return srcStart + ((2 * (d - destStart) + 1) * srcSize) / (2 * destSize); };
    while (*first < *last && map(*first) < 0) ++*first;
    while (*first < *last && map(*last - 1) >= limit) --*last;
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

// Nearest-pixel copy or constant-alpha blend of the source rectangle over the destination one.
BOOL Stretch(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
             int srcHeight, int alpha) {
    GdiDc* d = GdiFindDc(dest);
    HostSurface* ds = GdiSurface(d);
    HostSurface* ss = GdiSurface(GdiFindDc(src));
    if (!ds || !ss) return FALSE;
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return TRUE;

    Span span = ClipCopy(GdiClip(d), x, y, width, height);
    LimitToSource(&span.x0, &span.x1, x, width, srcX, srcWidth, ss->width);
    LimitToSource(&span.y0, &span.y1, y, height, srcY, srcHeight, ss->height);
    if (span.Empty()) return TRUE;

    thread_local std::vector<int> columns, rows;
    MapAxis(&columns, span.x0, span.x1 - span.x0, srcX, srcWidth, x, width);
    MapAxis(&rows, span.y0, span.y1 - span.y0, srcY, srcHeight, y, height);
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
                for (size_t c = 0; c < count; ++c) to[c] = from[columns[c]];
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
                for (size_t c = 0; c < count; ++c) gathered[c] = from[columns[c]];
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
    return Stretch(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, -1);
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    if (blend.BlendOp != AC_SRC_OVER) return FALSE;
    // The sources here never carry alpha: AC_SRC_ALPHA is treated as constant alpha alone.
    if (blend.SourceConstantAlpha == 255)
        return StretchBlt(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, SRCCOPY);
    if (blend.SourceConstantAlpha == 0) {
        return GdiSurface(GdiFindDc(dest)) && GdiSurface(GdiFindDc(src)) ? TRUE : FALSE;
    }
    return Stretch(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, blend.SourceConstantAlpha);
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
