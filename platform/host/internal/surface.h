// Owner: gdi. A 32-bit pixel surface (0x00RRGGBB per pixel, top-down) and the device contexts on
// it. The windowing module gives each top-level window a client-sized surface and hands out DCs on
// it (GetDC, BeginPaint); the presenters read surfaces to show and capture the screen.
#pragma once
#include <cstdint>
#include "../api/types.h"

struct HostSurface {
    uint32_t* pixels;
    int width;
    int height;
    int pitch;  // in pixels
};

// A DC that draws into a surface the caller owns (not a memory DC: SelectObject of a bitmap
// fails on it). The clip starts as the whole surface. The surface's fields are read at every
// call, so the owner may resize it in place while the DC lives.
HDC HostCreateSurfaceDC(HostSurface* surface);
void HostDeleteSurfaceDC(HDC dc);
// The surface a memory DC's selected bitmap or a surface DC draws into; null for none.
HostSurface* HostSurfaceOfDC(HDC dc);
// The pixels of a bitmap (e.g. to fill one that SHLoadImageFile decodes); null for none.
HostSurface* HostSurfaceOfBitmap(HBITMAP bitmap);
