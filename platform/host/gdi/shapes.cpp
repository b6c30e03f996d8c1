// Filled shapes: FillRect, Rectangle and Ellipse with the current pen and brush.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/host/gdi/objects.h"

namespace {

struct Paint {
    bool outline;
    uint32_t pen;
    int penWidth;
    bool fill;
    uint32_t brush;
};

Paint PaintOf(GdiDc* dc) {
    Paint paint{};
    if (GdiPen* pen = GdiFindOf<GdiPen>(dc->pen); pen && !pen->hollow) {
        paint.outline = true;
        paint.pen = PixelOfColor(pen->color);
        paint.penWidth = pen->width;
    }
    if (GdiBrush* brush = GdiFindOf<GdiBrush>(dc->brush); brush && !brush->hollow) {
        paint.fill = true;
        paint.brush = PixelOfColor(brush->color);
    }
    return paint;
}

void Order(int* a, int* b) {
    if (*a > *b) std::swap(*a, *b);
}

void Span(GdiDc* dc, long long y, long long x0, long long x1, uint32_t pixel) {
    if (x0 < x1) GdiFillClipped(dc, x0, y, x1, y + 1, pixel);
}

}  // namespace

int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    GdiDc* dc = GdiFindDc(handle);
    GdiBrush* brush = GdiFindOf<GdiBrush>(brushHandle);
    if (!dc || !rect || !brush) return 0;
    if (!brush->hollow) GdiFillClipped(dc, rect->left, rect->top, rect->right, rect->bottom, PixelOfColor(brush->color));
    return 1;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    GdiDc* dc = GdiFindDc(handle);
    if (!GdiSurface(dc)) return FALSE;
    Order(&left, &right);
    Order(&top, &bottom);
    Paint paint = PaintOf(dc);
    long long l = left, t = top, r = right, b = bottom;
    long long w = paint.outline ? paint.penWidth : 0;
    if (paint.fill) GdiFillClipped(dc, l + w, t + w, r - w, b - w, paint.brush);
    if (paint.outline) {
        GdiFillClipped(dc, l, t, r, std::min(t + w, b), paint.pen);
        GdiFillClipped(dc, l, std::max(b - w, t), r, b, paint.pen);
        GdiFillClipped(dc, l, t + w, std::min(l + w, r), b - w, paint.pen);
        GdiFillClipped(dc, std::max(r - w, l), t + w, r, b - w, paint.pen);
    }
    return TRUE;
}

// The ellipse covers the pixels whose centres lie inside the ellipse inscribed in the box
// (right and bottom exclusive); each row is one span, mirrored so that the shape is symmetric.
// The outline is the covered pixels with an uncovered neighbour, and thicker pens repeat it
// inwards.
BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    GdiDc* dc = GdiFindDc(handle);
    if (!GdiSurface(dc)) return FALSE;
    Order(&left, &right);
    Order(&top, &bottom);
    long long width = static_cast<long long>(right) - left, height = static_cast<long long>(bottom) - top;
    if (width <= 0 || height <= 0) return TRUE;
    // Only the rows that can show are worked out; the spans of the others do not matter.
    RECT clip = GdiClip(dc);
    if (RectEmpty(clip) || bottom <= clip.top || top >= clip.bottom) return TRUE;
    Paint paint = PaintOf(dc);
    if (!paint.outline && !paint.fill) return TRUE;

    // spanStart(row) for rows 0..height-1; the right end mirrors the left. An empty row has
    // start > end.
    double rx = width / 2.0, ry = height / 2.0;
    auto startOf = [&](long long row, int inset) -> long long {
        double erx = rx - inset, ery = ry - inset;
        if (erx <= 0 || ery <= 0) return width;  // empty
        double dy = row + 0.5 - ry;
        if (std::fabs(dy) >= ery) return width;
        double half = erx * std::sqrt(1.0 - (dy / ery) * (dy / ery));
        long long start = static_cast<long long>(std::ceil(rx - half - 0.5));
        return start < 0 ? 0 : start;
    };
    auto endOf = [&](long long start) { return width - 1 - start; };

    int rings = paint.outline ? std::max(1, paint.penWidth) : 0;
    long long firstRow = std::max<long long>(0, clip.top - 1 - top);
    long long lastRow = std::min<long long>(height - 1, clip.bottom - top);
    for (long long row = firstRow; row <= lastRow; ++row) {
        long long y = top + row;
        long long s = startOf(row, 0), e = endOf(s);
        if (s > e) continue;
        if (!paint.outline) {
            Span(dc, y, left + s, left + e + 1, paint.brush);
            continue;
        }
        // The interior is what stays covered after peeling the outline off `rings` times: a
        // pixel is peeled when a 4-neighbour in the current shape is outside it.
        long long is = s, ie = e;
        for (int ring = 0; ring < rings && is <= ie; ++ring) {
            long long up = row - 1 - ring >= 0 ? startOf(row - 1 - ring, 0) : width;
            long long down = row + 1 + ring < height ? startOf(row + 1 + ring, 0) : width;
            long long ns = std::max({is + 1, up, down});
            long long ne = std::min({ie - 1, endOf(up), endOf(down)});
            is = ns;
            ie = ne;
        }
        if (is > ie) {
            Span(dc, y, left + s, left + e + 1, paint.pen);
        } else {
            Span(dc, y, left + s, left + is, paint.pen);
            if (paint.fill) Span(dc, y, left + is, left + ie + 1, paint.brush);
            Span(dc, y, left + ie + 1, left + e + 1, paint.pen);
        }
    }
    return TRUE;
}
