// GDI objects and device contexts: the handle table, stock objects, selection and deletion.
#include "platform/host/gdi/objects.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/host/internal/display.h"

namespace {

// Apart from the kernel's handles, so that a kernel handle passed by mistake is not found here.
constexpr uintptr_t FIRST_HANDLE = 0x20000000;
// Keeps a bitmap below 1 GiB of pixels and each side within what a coordinate can address.
constexpr long long MAX_BITMAP_SIDE = 32767;
// The side limit alone would still let through 32767 x 32767, over a billion pixels, so the
// product is checked too; 16384 x 16384 is exactly this limit and passes.
constexpr long long MAX_BITMAP_PIXELS = 256ll * 1024 * 1024;

// Guards the table and nextHandle, not the objects themselves: GdiFind gives up the lock before
// its caller uses the pointer.
std::mutex tableLock;
std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>> table;
uintptr_t nextHandle = FIRST_HANDLE;

// DEFAULT_GUI_FONT is the highest index served. Slots that MakeStockObjects does not fill stay
// null.
constexpr int STOCK_COUNT = DEFAULT_GUI_FONT + 1;
void* stockObjects[STOCK_COUNT];
HBITMAP stockBitmap;
std::once_flag stockOnce;

// Handles only count up, 0x20000000, then 0x20000004, and are not given out again after a removal,
// so a stale handle is simply not found instead of naming a newer object.
void* AddObject(std::unique_ptr<GdiObject> object) {
    std::lock_guard<std::mutex> guard(tableLock);
    uintptr_t value = nextHandle;
    nextHandle += 4;
    table.emplace(value, std::move(object));
    return reinterpret_cast<void*>(value);
}

// Declared before the guard, 'removed' is destroyed after it: the object's pixels or font face are
// freed with the table already unlocked. An unknown handle is ignored.
void RemoveObject(const void* handle) {
    std::unique_ptr<GdiObject> removed;
    std::lock_guard<std::mutex> guard(tableLock);
    auto found = table.find(reinterpret_cast<uintptr_t>(handle));
    if (found == table.end()) return;
    removed = std::move(found->second);
    table.erase(found);
}

// Wraps one of the variant's record types in a GdiObject with no selections and hands it to the
// table. The body is taken by value because a GdiBitmap can only be moved.
template <typename T>
void* AddBody(T body, bool stock = false) {
    auto object = std::make_unique<GdiObject>();
    object->stock = stock;
    object->body = std::move(body);
    return AddObject(std::move(object));
}

// Fills in the record only on success. A zero side gives a 1 x 1 bitmap whatever the other side
// is, so 0 x 500 becomes 1 x 1; a negative or too large side fails.
bool MakeBitmap(GdiBitmap* bitmap, int width, int height) {
    if (width < 0 || height < 0 || width > MAX_BITMAP_SIDE || height > MAX_BITMAP_SIDE) return false;
    if (width == 0 || height == 0) width = height = 1;
    if (static_cast<long long>(width) * height > MAX_BITMAP_PIXELS) return false;
    // Widened before multiplying, so the product is not worked out in int.
    auto* pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height, sizeof(uint32_t)));
    if (pixels == nullptr) return false;
    // The storage owns the pixels and the surface only points at them. Moving the record into the
    // table leaves the block where it is, so the pointer stays good. Pitch counts pixels, not
    // bytes, and equals the width here.
    bitmap->storage.reset(pixels);
    bitmap->surface = HostSurface{pixels, width, height, width};
    bitmap->selectedIn = nullptr;
    return true;
}

LOGFONTW StockLogFont() {
    LOGFONTW log{};
    // 8 * 96 / 72 is 10.67, rounded to 11; the minus sign asks for the height of the characters
    // rather than of the cell.
    log.lfHeight = -11;  // 8 points at 96 dpi
    log.lfWeight = FW_NORMAL;
    log.lfQuality = CLEARTYPE_QUALITY;
    const char16_t face[] = u"Tahoma";
    std::memcpy(log.lfFaceName, face, sizeof face);
    return log;
}

// Runs inside call_once, so nothing here may call EnsureStock, directly or through NewDc or
// GetStockObject: that would wait on itself.
void MakeStockObjects() {
    const COLORREF brushColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                    RGB(64, 64, 64), RGB(0, 0, 0)};
    // Relies on the brush indices from WHITE_BRUSH to BLACK_BRUSH being consecutive and in the
    // order of the colours above.
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) stockObjects[i] = AddBody(GdiBrush{brushColors[i], false}, true);
    stockObjects[NULL_BRUSH] = AddBody(GdiBrush{0, true}, true);
    stockObjects[WHITE_PEN] = AddBody(GdiPen{RGB(255, 255, 255), 1, false}, true);
    stockObjects[BLACK_PEN] = AddBody(GdiPen{RGB(0, 0, 0), 1, false}, true);
    stockObjects[NULL_PEN] = AddBody(GdiPen{0, 1, true}, true);
    stockObjects[SYSTEM_FONT] = AddBody(GdiFont{StockLogFont(), nullptr}, true);
    stockObjects[DEFAULT_GUI_FONT] = AddBody(GdiFont{StockLogFont(), nullptr}, true);
    // The one bitmap that every new memory DC starts with. It can be in many DCs at once, which is
    // why SelectObject leaves its selectedIn unset.
    GdiBitmap bitmap{};
    MakeBitmap(&bitmap, 1, 1);
    stockBitmap = static_cast<HBITMAP>(AddBody(std::move(bitmap), true));
}

void EnsureStock() { std::call_once(stockOnce, MakeStockObjects); }

// A DC lets go of an object: one that was deleted while selected goes now.
void Release(void* handle) {
    // The count falls before the pending test, so with two DCs holding a deleted pen, the first
    // release leaves 1 and keeps it, and the second reaches 0 and removes it. Clearing selectedIn
    // lets another DC take the bitmap.
    GdiObject* object = GdiFind(handle);
    if (!object) return;
    if (object->selections > 0) --object->selections;
    if (auto* bitmap = std::get_if<GdiBitmap>(&object->body)) bitmap->selectedIn = nullptr;
    if (object->deletePending && object->selections == 0) RemoveObject(handle);
}

// Each Hold must be matched by one Release, from Swap or DestroyDc; a count left above zero would
// keep a deleted object in the table.
void Hold(void* handle) {
    if (GdiObject* object = GdiFind(handle)) ++object->selections;
}

// The DC goes into the table first and then counts its default objects as selected, just as if
// SelectObject had put them there, so DestroyDc can release all four slots alike. A surface DC has
// no bitmap to hold.
HDC NewDc(bool memory, HostSurface* surface) {
    EnsureStock();
    GdiDc dc{};
    dc.memory = memory;
    dc.surface = surface;
    dc.bitmap = memory ? stockBitmap : nullptr;
    dc.font = static_cast<HFONT>(stockObjects[SYSTEM_FONT]);
    dc.brush = static_cast<HBRUSH>(stockObjects[WHITE_BRUSH]);
    dc.pen = static_cast<HPEN>(stockObjects[BLACK_PEN]);
    dc.bkColor = RGB(255, 255, 255);
    dc.textColor = RGB(0, 0, 0);
    dc.bkMode = OPAQUE;
    dc.textAlign = TA_LEFT | TA_TOP;
    HDC handle = static_cast<HDC>(AddBody(dc));
    if (memory) Hold(stockBitmap);
    Hold(dc.font);
    Hold(dc.brush);
    Hold(dc.pen);
    return handle;
}

BOOL DestroyDc(HDC handle) {
    GdiDc* dc = GdiFindDc(handle);
    if (!dc) return FALSE;
    // Copied out first, because RemoveObject frees the DC record that dc points to. Releasing may
    // in turn remove a pen, brush or font that was deleted while this DC held it.
    void* held[] = {dc->bitmap, dc->font, dc->brush, dc->pen};
    RemoveObject(handle);
    for (void* object : held)
        if (object) Release(object);
    return TRUE;
}

// Selecting what is already there changes no count. Otherwise the new object is held before the
// old one is let go. The handle returned may no longer be in the table if its deletion was waiting
// for this release.
template <typename H>
HGDIOBJ Swap(H* slot, HGDIOBJ object) {
    HGDIOBJ previous = *slot;
    if (previous == object) return previous;
    Hold(object);
    *slot = static_cast<H>(object);
    Release(previous);
    return previous;
}

}  // namespace

void* GdiAdd(std::unique_ptr<GdiObject> object) { return AddObject(std::move(object)); }

// The table holds pointers, so an object stays at its address while others are added or removed;
// the result is good until this handle itself is removed.
GdiObject* GdiFind(const void* handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> guard(tableLock);
    auto found = table.find(reinterpret_cast<uintptr_t>(handle));
    return found == table.end() ? nullptr : found->second.get();
}

// A memory DC's surface is looked up through its bitmap on each call, so it follows whatever is
// selected at the moment.
HostSurface* GdiSurface(const GdiDc* dc) {
    if (!dc) return nullptr;
    if (!dc->memory) return dc->surface;
    GdiBitmap* bitmap = GdiFindOf<GdiBitmap>(dc->bitmap);
    return bitmap ? &bitmap->surface : nullptr;
}

// The stored clip is cut to the surface each time because a memory DC can change bitmaps under it:
// a 100 x 100 clip over a newly selected 40 x 40 bitmap gives 40 x 40. A null DC or one without a
// surface gives an empty rectangle, which callers use as their check.
RECT GdiClip(const GdiDc* dc) {
    HostSurface* surface = GdiSurface(dc);
    if (!surface || !surface->pixels) return RECT{0, 0, 0, 0};
    RECT bounds{0, 0, surface->width, surface->height};
    return dc->clipped ? IntersectRects(dc->clip, bounds) : bounds;
}

// Does no clipping: a rectangle reaching outside the surface would write outside its pixels.
// GdiFillClipped is the way in for coordinates that have not been cut.
void GdiFillPixels(HostSurface* surface, const RECT& r, uint32_t pixel) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    // One row filled through locals (so the store loop vectorises), then copied into the others.
    const size_t count = static_cast<size_t>(r.right - r.left);
    uint32_t* first = surface->pixels + static_cast<ptrdiff_t>(r.top) * surface->pitch + r.left;
    std::fill_n(first, count, pixel);
    const ptrdiff_t pitch = surface->pitch;
    uint32_t* row = first;
    for (LONG y = r.top + 1; y < r.bottom; ++y) {
        row += pitch;
        std::memcpy(row, first, count * sizeof(uint32_t));
    }
}

// Wide coordinates let callers add pen widths or one to a row without overflow; they are clamped
// to LONG before the intersection. A DC without a surface ends at the empty test, before its null
// surface is passed on.
void GdiFillClipped(GdiDc* dc, long long left, long long top, long long right, long long bottom,
                    uint32_t pixel) {
    RECT clip = GdiClip(dc);
    RECT r = IntersectRects(clip, ClampedRect(left, top, right, bottom));
    if (RectEmpty(r)) return;
    GdiFillPixels(GdiSurface(dc), r, pixel);
}

// ---- The surface contract ----

HDC HostCreateSurfaceDC(HostSurface* surface) {
    // The DC keeps the caller's pointer and does not own it: the surface must outlive the DC, and
    // deleting the DC leaves it alone.
    if (!surface) return nullptr;
    return NewDc(false, surface);
}

void HostDeleteSurfaceDC(HDC dc) { DestroyDc(dc); }

HostSurface* HostSurfaceOfDC(HDC dc) { return GdiSurface(GdiFindDc(dc)); }

HostSurface* HostSurfaceOfBitmap(HBITMAP bitmap) {
    GdiBitmap* found = GdiFindOf<GdiBitmap>(bitmap);
    return found ? &found->surface : nullptr;
}

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC dc) {
    // Null is accepted, but a handle that is not a DC is refused. The DC given is only checked;
    // nothing is copied from it.
    if (dc && !GdiFindDc(dc)) return nullptr;
    return NewDc(true, nullptr);
}

BOOL DeleteDC(HDC dc) { return DestroyDc(dc); }

int GetDeviceCaps(HDC dc, int index) {
    int width = 0, height = 0;
    HostScreenSize(&width, &height);
    switch (index) {
        case HORZRES: return width;
        case VERTRES: return height;
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        default: return 0;
    }
}

// ---- Objects ----

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    // The DC only has to be valid or null. Its format does not matter, as bitmaps here all hold
    // 32-bit pixels.
    if (dc && !GdiFindDc(dc)) return nullptr;
    GdiBitmap bitmap{};
    if (!MakeBitmap(&bitmap, width, height)) return nullptr;
    return static_cast<HBITMAP>(AddBody(std::move(bitmap)));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    // Cleared first, so that the caller sees null on each failure below.
    if (bits != nullptr) *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // Only uncompressed 32-bit rows stored top down are taken, which a negative height stands for:
    // -200 means 200 rows, the first at the top. That is the layout MakeBitmap gives, so no
    // conversion is needed.
    if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biPlanes != 1 || header.biWidth <= 0 ||
        header.biHeight >= 0)
        return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, header.biWidth, -header.biHeight);
    HostSurface* surface = HostSurfaceOfBitmap(bitmap);
    if (surface == nullptr) return nullptr;
    // This is the bitmap's own storage, so what the caller writes there is what drawing sees. It
    // is freed with the bitmap, not by the caller.
    if (bits != nullptr) *bits = surface->pixels;
    return bitmap;
}

// Fills write straight into the pixels, so there is no batch to send.
BOOL GdiFlush() { return TRUE; }

HBRUSH CreateSolidBrush(COLORREF color) { return static_cast<HBRUSH>(AddBody(GdiBrush{color & 0xFFFFFF, false})); }

HPEN CreatePen(int style, int width, COLORREF color) {
    // Styles other than solid and null, such as dashes, are drawn solid. A width below 1 becomes
    // 1.
    if (style != PS_SOLID && style != PS_NULL) style = PS_SOLID;
    return static_cast<HPEN>(AddBody(GdiPen{color & 0xFFFFFF, width < 1 ? 1 : width, style == PS_NULL}));
}

HGDIOBJ GetStockObject(int index) {
    EnsureStock();
    if (index < 0 || index >= STOCK_COUNT) return nullptr;
    return stockObjects[index];
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    GdiDc* dc = GdiFindDc(handle);
    GdiObject* found = GdiFind(object);
    // An object whose deletion is pending cannot be selected anew, though the DCs that have it go
    // on using it.
    if (!dc || !found || found->deletePending) return nullptr;
    if (auto* bitmap = std::get_if<GdiBitmap>(&found->body)) {
        if (!dc->memory) return nullptr;
        // Must come before the selectedIn test, which would refuse a bitmap that is already in
        // this very DC.
        if (dc->bitmap == object) return object;
        if (bitmap->selectedIn && !found->stock) return nullptr;
        HGDIOBJ previous = Swap(&dc->bitmap, object);
        // Set after Swap, whose Release has cleared the mark on the bitmap that went out.
        if (!found->stock) bitmap->selectedIn = handle;
        return previous;
    }
    if (std::holds_alternative<GdiFont>(found->body)) return Swap(&dc->font, object);
    if (std::holds_alternative<GdiBrush>(found->body)) return Swap(&dc->brush, object);
    if (std::holds_alternative<GdiPen>(found->body)) return Swap(&dc->pen, object);
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
    GdiDc* dc = GdiFindDc(handle);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN: return dc->pen;
        case OBJ_BRUSH: return dc->brush;
        case OBJ_FONT: return dc->font;
        case OBJ_BITMAP: return dc->bitmap;
        default: return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* found = GdiFind(object);
    // A DC is not deleted here but through DeleteDC, which also releases what it holds. Stock
    // objects report success and stay, since they are shared.
    if (!found || std::holds_alternative<GdiDc>(found->body)) return FALSE;
    if (found->stock) return TRUE;
    if (found->selections > 0) {
        // A selected bitmap is the DC's drawing surface: refuse. A pen, brush or font goes when
        // the DC lets it go, as the DC still draws with it meanwhile.
        if (std::holds_alternative<GdiBitmap>(found->body)) return FALSE;
        found->deletePending = true;
        return TRUE;
    }
    RemoveObject(object);
    return TRUE;
}

// A null buffer asks for the size needed. A buffer too small gets nothing and the result is 0, as
// it is for brushes, pens and DCs.
int GetObjectW(HGDIOBJ object, int cbBuffer, LPVOID buffer) {
    GdiObject* found = GdiFind(object);
    if (!found) return 0;
    if (auto* bitmap = std::get_if<GdiBitmap>(&found->body)) {
        if (!buffer) return sizeof(BITMAP);
        if (cbBuffer < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP info{};
        info.bmWidth = bitmap->surface.width;
        info.bmHeight = bitmap->surface.height;
        // Four bytes a pixel with no padding, as MakeBitmap sets the pitch to the width: 100
        // pixels give 400 bytes.
        info.bmWidthBytes = bitmap->surface.width * 4;
        info.bmPlanes = 1;
        info.bmBitsPixel = 32;
        std::memcpy(buffer, &info, sizeof info);
        return sizeof info;
    }
    if (auto* font = std::get_if<GdiFont>(&found->body)) {
        if (!buffer) return sizeof(LOGFONTW);
        if (cbBuffer < static_cast<int>(sizeof(LOGFONTW))) return 0;
        std::memcpy(buffer, &font->log, sizeof font->log);
        return sizeof font->log;
    }
    return 0;
}

// ---- Attributes ----

COLORREF SetBkColor(HDC handle, COLORREF color) {
    GdiDc* dc = GdiFindDc(handle);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->bkColor;
    // The top byte is dropped, so a stored colour can never equal CLR_INVALID, the failure result.
    dc->bkColor = color & 0xFFFFFF;
    return previous;
}

COLORREF GetBkColor(HDC handle) {
    GdiDc* dc = GdiFindDc(handle);
    return dc ? dc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC handle, int mode) {
    GdiDc* dc = GdiFindDc(handle);
    // 0 is neither of the two modes, so it can stand for failure.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
    GdiDc* dc = GdiFindDc(handle);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->textColor;
    dc->textColor = color & 0xFFFFFF;
    return previous;
}

UINT SetTextAlign(HDC handle, UINT align) {
    GdiDc* dc = GdiFindDc(handle);
    if (!dc) return 0xFFFFFFFF;  // GDI_ERROR
    UINT previous = dc->textAlign;
    // Stored as given, without checking the flags.
    dc->textAlign = align;
    return previous;
}

// ---- Clipping ----

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    GdiDc* dc = GdiFindDc(handle);
    if (!dc) return ERROR;
    RECT r{left, top, right, bottom};
    if (dc->clipped) {
        // Repeated calls can only shrink the clip. The first starts from the whole surface: on one
        // of 100 x 50, (10, 10, 200, 200) becomes (10, 10, 100, 50). Sides given in reverse are
        // not swapped and make the clip empty.
        dc->clip = IntersectRects(dc->clip, r);
    } else {
        HostSurface* surface = GdiSurface(dc);
        RECT bounds{0, 0, surface ? surface->width : 0, surface ? surface->height : 0};
        dc->clip = IntersectRects(bounds, r);
        dc->clipped = true;
    }
    return RectEmpty(GdiClip(dc)) ? NULLREGION : SIMPLEREGION;
}

int SelectClipRgn(HDC handle, HRGN region) {
    GdiDc* dc = GdiFindDc(handle);
    // Only the removal of the clip: no call makes a region.
    if (!dc || region) return ERROR;
    // The old rectangle stays in the record but is not read while clipped is false; the next
    // IntersectClipRect starts again from the surface.
    dc->clipped = false;
    return RectEmpty(GdiClip(dc)) ? NULLREGION : SIMPLEREGION;
}

int GetClipBox(HDC handle, LPRECT rect) {
    GdiDc* dc = GdiFindDc(handle);
    if (!dc || !rect) return ERROR;
    *rect = GdiClip(dc);
    // An empty clip still fills in the rectangle and returns NULLREGION; ERROR is kept for a bad
    // DC or a null pointer.
    return RectEmpty(*rect) ? NULLREGION : SIMPLEREGION;
}
