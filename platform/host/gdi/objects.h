// The gdi module's own records: every GDI object and device context lives in one handle table.
#pragma once
#include <cstdlib>
#include <memory>
#include <variant>
#include <vector>

#include "platform/host/api/gdi.h"
#include "platform/host/internal/surface.h"

struct FontFace;

struct FreePixels {
    void operator()(uint32_t* pixels) const { std::free(pixels); }
};

struct GdiBitmap {
    HostSurface surface;
    // Zeroed by calloc: pages of a large bitmap cost nothing until something is drawn on them.
    std::unique_ptr<uint32_t[], FreePixels> storage;
    HDC selectedIn;  // a bitmap lives in at most one DC (the shared stock bitmap excepted)
};

struct GdiBrush {
    COLORREF color;
    bool hollow;
};

struct GdiPen {
    COLORREF color;
    int width;
    bool hollow;
};

struct GdiFont {
    LOGFONTW log;
    std::shared_ptr<FontFace> face;  // realised on first use
};

struct GdiDc {
    bool memory;
    HostSurface* surface;  // surface DCs: the caller's surface; memory DCs: null (see bitmap)
    HBITMAP bitmap;
    HFONT font;
    HBRUSH brush;
    HPEN pen;
    COLORREF bkColor;
    COLORREF textColor;
    int bkMode;
    UINT textAlign;
    bool clipped;
    RECT clip;
};

struct GdiObject {
    bool stock = false;
    bool deletePending = false;  // deleted while selected: goes when the last DC lets it go
    int selections = 0;
    std::variant<GdiBitmap, GdiBrush, GdiPen, GdiFont, GdiDc> body;
};

void* GdiAdd(std::unique_ptr<GdiObject> object);
GdiObject* GdiFind(const void* handle);
template <typename T>
T* GdiFindOf(const void* handle) {
    GdiObject* object = GdiFind(handle);
    return object ? std::get_if<T>(&object->body) : nullptr;
}
inline GdiDc* GdiFindDc(HDC dc) { return GdiFindOf<GdiDc>(dc); }

// The surface a DC draws into, and its clip within that surface (empty when it has none).
HostSurface* GdiSurface(const GdiDc* dc);
RECT GdiClip(const GdiDc* dc);

// The DC's current font, realised; null when no font at all can be loaded.
FontFace* GdiDcFace(GdiDc* dc);

inline uint32_t PixelOfColor(COLORREF color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
inline COLORREF ColorOfPixel(uint32_t pixel) {
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

// (s * a + d * (255 - a)) / 255 rounded, per channel; two channels share each 32-bit product.
inline uint32_t BlendPixel(uint32_t s, uint32_t d, uint32_t a) {
    uint32_t b = 255 - a;
    uint32_t rb = (s & 0x00FF00FF) * a + (d & 0x00FF00FF) * b + 0x00800080;
    uint32_t g = (s & 0x0000FF00) * a + (d & 0x0000FF00) * b + 0x00008000;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    g = ((g + ((g >> 8) & 0x00FFFF00)) >> 8) & 0x0000FF00;
    return rb | g;
}

inline RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}
// A rectangle of wide coordinates, each held to what a LONG can say.
inline RECT ClampedRect(long long left, long long top, long long right, long long bottom) {
    auto clamp = [](long long v) {
        return static_cast<LONG>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    return RECT{clamp(left), clamp(top), clamp(right), clamp(bottom)};
}
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Fills r (already within the surface) with one pixel value.
void GdiFillPixels(HostSurface* surface, const RECT& r, uint32_t pixel);
// Fills the rectangle given in DC coordinates, within the DC's clip.
void GdiFillClipped(GdiDc* dc, long long left, long long top, long long right, long long bottom,
                    uint32_t pixel);
