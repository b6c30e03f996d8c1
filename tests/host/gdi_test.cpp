// Drawing of the host layer, checked pixel by pixel on memory and surface DCs.
#include <gtest/gtest.h>
#include <png.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/gdi/font.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/surface.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

// A memory DC with its own bitmap, released at the end of the test.
struct Canvas {
    // All three handles stay null until the constructor fills them in, and the destructor releases
    // them in a fixed order.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The DC's stock bitmap, kept so that it can be put back before the canvas bitmap is deleted.
    HGDIOBJ previous = nullptr;
    int width = 0, height = 0;

    // A compatible DC starts on a one-pixel bitmap, so a w x h bitmap has to be selected before
    // the canvas can hold anything. Every pixel is then written, because the tests compare exact
    // colours and can't rely on initial contents.
    Canvas(int w, int h, COLORREF fill = RGB(0, 0, 0)) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        previous = SelectObject(dc, bitmap);
        Fill(fill);
    }
    // The stock bitmap goes back first: DeleteObject refuses a bitmap that is still selected, as
    // the first test below shows, so the canvas bitmap would outlive the test.
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Writes through SetPixel and so obeys the DC's clip rectangle. A test that has narrowed the
    // clip must lift it with SelectClipRgn(dc, nullptr) before refilling.
    void Fill(COLORREF color) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) SetPixel(dc, x, y, color);
    }
    // Reads through GetPixel, which gives CLR_INVALID outside the surface or the clip, so an
    // unexpected clip shows up as a colour mismatch.
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

// A distinct colour for each pixel, to see where every pixel of a copy came from.
COLORREF Marker(int x, int y) { return RGB(x, y, 7); }

// Coordinates go straight into the red and green bytes, so markers are distinct only on canvases
// of at most 256 pixels a side. Blue is fixed at 7, which keeps a marker from matching a
// background such as RGB(9, 9, 9).
void FillMarkers(Canvas* canvas) {
    for (int y = 0; y < canvas->height; ++y)
        for (int x = 0; x < canvas->width; ++x) SetPixel(canvas->dc, x, y, Marker(x, y));
}

// ---- Objects ----

TEST(GdiObjects, MemoryDcStartsWithAOnePixelStockBitmap) {
    // A null reference DC is enough to create a memory DC; no window or screen DC is needed.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = GetCurrentObject(dc, OBJ_BITMAP);
    ASSERT_NE(stock, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(stock, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);

    HBITMAP bitmap = CreateCompatibleBitmap(dc, 30, 20);
    // SelectObject hands back the object it replaces, which here has to be the same stock handle
    // that GetCurrentObject reported.
    EXPECT_EQ(SelectObject(dc, bitmap), stock);
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 30);
    EXPECT_EQ(info.bmHeight, 20);
    EXPECT_EQ(info.bmBitsPixel, 32);

    // A selected bitmap cannot be deleted, nor selected into a second DC.
    EXPECT_FALSE(DeleteObject(bitmap));
    HDC other = CreateCompatibleDC(dc);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    // Putting the stock bitmap back releases the bitmap from the first DC, and only then does the
    // second DC accept it.
    EXPECT_EQ(SelectObject(dc, stock), bitmap);
    EXPECT_NE(SelectObject(other, bitmap), nullptr);
    // Deleting the DC also ends the selection, so the DeleteObject that follows succeeds although
    // the bitmap was never explicitly deselected.
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteObject(bitmap));
    // From here the handle is dead: a second delete and a selection must both fail instead of
    // reaching freed storage. The same holds for the DC two lines below.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiObjects, SelectReturnsThePreviousObjectOfEachType) {
    Canvas canvas(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    // A new DC starts with the white stock brush and the black stock pen, so these are the handles
    // the first selections return.
    EXPECT_EQ(SelectObject(canvas.dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(canvas.dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), pen);
    // Deleting a selected brush leaves the DC drawing with it until it is deselected.
    EXPECT_TRUE(DeleteObject(brush));
    RECT all{0, 0, 4, 4};
    // Covers the whole canvas: the pen takes the outer ring, which includes (0, 0), and the
    // deleted brush still fills the inside, which includes (1, 1).
    Rectangle(canvas.dc, 0, 0, 4, 4);
    EXPECT_EQ(canvas.At(1, 1), RGB(1, 2, 3));
    EXPECT_EQ(canvas.At(0, 0), RGB(4, 5, 6));
    // Deselecting still returns the deleted brush's handle. Once it is out of the DC nothing keeps
    // it alive, so the FillRect below fails with 0.
    EXPECT_EQ(SelectObject(canvas.dc, GetStockObject(NULL_BRUSH)), brush);
    EXPECT_EQ(FillRect(canvas.dc, &all, brush), 0);
    // The pen is swapped out first here, unlike the brush, so both orders of deselecting and
    // deleting are covered.
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects stay
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    // A null DC and a null object both make the selection fail with null, leaving nothing selected
    // or replaced.
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_BRUSH)), nullptr);
    EXPECT_EQ(SelectObject(canvas.dc, nullptr), nullptr);
}

TEST(GdiObjects, DeviceCapsReportTheScreenForEveryDc) {
    // The canvas is 10 x 10, so 480 and 640 can come only from the screen size and not from the
    // selected bitmap.
    HostSetScreenSize(480, 640);
    Canvas canvas(10, 10);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, HORZRES), 480);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, VERTRES), 640);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, BITSPIXEL), 32);
    // The size changes while the DC exists, which proves that the caps are looked up at each call
    // and not stored when the DC is created.
    HostSetScreenSize(240, 320);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, HORZRES), 240);
}

TEST(GdiObjects, SurfaceDcDrawsIntoTheCallersPixels) {
    std::vector<uint32_t> pixels(8 * 4, 0);
    // Width 6, height 4 and a pitch of 8, counted in pixels and not in bytes. Each row therefore
    // ends in two words that belong to the buffer but not to the picture.
    HostSurface surface{pixels.data(), 6, 4, 8};
    HDC dc = HostCreateSurfaceDC(&surface);
    EXPECT_EQ(HostSurfaceOfDC(dc), &surface);
    // A surface DC is bound to the caller's pixels, so selecting a bitmap into it is refused.
    EXPECT_EQ(SelectObject(dc, CreateCompatibleBitmap(dc, 2, 2)), nullptr);
    SetPixel(dc, 5, 3, RGB(0x11, 0x22, 0x33));
    // Row 3, column 5 lies at word 3 * 8 + 5 = 29. The word holds red in the high colour byte,
    // 0x00RRGGBB, whereas a COLORREF holds red in the lowest, so drawing has to swap the two ends.
    EXPECT_EQ(pixels[3 * 8 + 5], 0x00112233u);
    EXPECT_EQ(GetPixel(dc, 6, 3), CLR_INVALID);  // past the width, inside the pitch
    RECT box{};
    // With no clip set the box is the whole surface, and its right edge is the width 6, not the
    // pitch 8.
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 4);
    HostDeleteSurfaceDC(dc);
    // After deletion the handle no longer leads to the surface, which remains the caller's, as do
    // its pixels.
    EXPECT_EQ(HostSurfaceOfDC(dc), nullptr);
}

TEST(GdiObjects, DibSectionBitsAreItsPixelsTopDownAndOtherFormatsGiveNone) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 3;
    // A negative height asks for rows stored top-down, so the first word of the bits is the
    // top-left pixel.
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The section is made without a DC. The call returns the bitmap and, through the pointer, the
    // address of its pixels, which is valid as long as the bitmap exists.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    static_cast<uint32_t*>(bits)[1 * 3 + 2] = 0x00112233;  // row 1, column 2
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0x11, 0x22, 0x33));
    // The first check wrote through the pointer and read through the DC; this one goes the other
    // way, so the two must share one store.
    SetPixel(dc, 0, 0, RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(static_cast<uint32_t*>(bits)[0], 0x00445566u);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    // Each round spoils one field of a copy of the valid header, so a refusal can be traced to
    // that field alone.
    for (int change = 0; change < 3; change++) {
        BITMAPINFO odd = info;
        if (change == 0) odd.bmiHeader.biHeight = 2;  // bottom-up
        if (change == 1) odd.bmiHeader.biBitCount = 24;
        if (change == 2) odd.bmiHeader.biWidth = 0;
        // The pointer starts out non-null, so finding it null afterwards proves that the failing
        // call cleared it.
        bits = &odd;
        EXPECT_EQ(CreateDIBSection(nullptr, &odd, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << change;
        EXPECT_EQ(bits, nullptr);
    }
}

// ---- Blits ----

TEST(GdiBlit, CopyClipsToBothSurfaces) {
    // The grey background differs from every marker in its blue byte, so an untouched pixel can't
    // pass for a copied one.
    Canvas src(8, 8), dst(8, 8, RGB(9, 9, 9));
    FillMarkers(&src);
    // Source reaches past its right and bottom edges; destination starts off its top-left.
    ASSERT_TRUE(BitBlt(dst.dc, -2, -1, 8, 8, src.dc, 4, 3, SRCCOPY));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // The copy starts at (-2, -1), so destination pixel (0, 0) is two columns and one row
            // into it and takes source pixel (4 + 2, 3 + 1) = (6, 4).
            int sx = x + 2 + 4, sy = y + 1 + 3;
            // The destination rectangle ends at x = -2 + 8 = 6, but the source runs out sooner: sx
            // < 8 leaves columns 0 and 1, and sy < 8 leaves rows 0 to 3. Only those eight pixels
            // change.
            bool copied = x < 6 - 2 + 2 && sx < 8 && sy < 8;
            EXPECT_EQ(dst.At(x, y), copied ? Marker(sx, sy) : RGB(9, 9, 9));
        }
    // Wholly off the surface: nothing drawn, nothing read out of bounds.
    EXPECT_TRUE(BitBlt(dst.dc, 100, 100, 50, 50, src.dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 50, 50, src.dc, -100, -100, SRCCOPY));
    // The rectangle's right edge is -2147483647 + 2147483647 = 0, so it just misses the surface.
    // The extreme values check that clipping copes with numbers at the edge of the int range.
    EXPECT_TRUE(BitBlt(dst.dc, -2147483647, 0, 2147483647, 5, src.dc, 0, 0, SRCCOPY));
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmap) {
    // No single scan order suits all these shifts. Copying forwards ruins a shift to the right or
    // down, because the source pixels are overwritten before they are read, and copying backwards
    // ruins the opposite ones.
    struct Case {
        int dx, dy;
    } cases[] = {{2, 1}, {-2, -1}, {3, 0}, {-3, 0}, {0, 2}, {0, -2}, {1, -1}, {-1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Canvas canvas(10, 10);
        FillMarkers(&canvas);
        // The 4 x 4 block at (3, 3) moves by at most 3, so source and destination share pixels in
        // each case, and the result still fits on the 10 x 10 canvas.
        ASSERT_TRUE(BitBlt(canvas.dc, 3 + c.dx, 3 + c.dy, 4, 4, canvas.dc, 3, 3, SRCCOPY));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(3 + c.dx + x, 3 + c.dy + y), Marker(3 + x, 3 + y));
    }
}

TEST(GdiBlit, StretchWithinOneBitmapReadsTheOriginal) {
    // Source columns 0 to 3 are stretched onto columns 2 to 9, so columns 2 and 3 are both read
    // and written.
    Canvas canvas(12, 4);
    FillMarkers(&canvas);
    // The doubled copy lands over its own source columns.
    ASSERT_TRUE(StretchBlt(canvas.dc, 2, 0, 8, 2, canvas.dc, 0, 0, 4, 2, SRCCOPY));
    // Destination columns 6 and 7 must show source column 2. A stretch done in place from left to
    // right would by then have replaced column 2 with column 0.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.At(2 + x, 1), Marker(x / 2, 1)) << x;
}

TEST(GdiBlit, BlacknessAndWhitenessIgnoreTheSource) {
    Canvas canvas(4, 4, RGB(50, 60, 70));
    // These two raster operations need no source, so a null source DC is accepted. Columns 0 and 1
    // turn black, column 2 white, and column 3 keeps its fill to show that the width is respected.
    EXPECT_TRUE(BitBlt(canvas.dc, 0, 0, 2, 4, nullptr, 0, 0, BLACKNESS));
    EXPECT_TRUE(BitBlt(canvas.dc, 2, 0, 1, 4, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(canvas.At(1, 3), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(2, 3), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(3, 3), RGB(50, 60, 70));
}

TEST(GdiBlit, StretchTwiceUpAndDownPicksTheNearestPixel) {
    Canvas small(4, 3), big(8, 6);
    FillMarkers(&small);
    ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 8, 6, small.dc, 0, 0, 4, 3, SRCCOPY));
    // Each source pixel becomes a 2 x 2 block, so big (5, 3) shows small (2, 1).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(big.At(x, y), Marker(x / 2, y / 2)) << x << "," << y;

    FillMarkers(&big);
    // The small canvas still holds markers from the first half, and clearing it keeps old pixels
    // from passing as new ones.
    small.Fill(RGB(0, 0, 0));
    ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 4, 3, big.dc, 0, 0, 8, 6, SRCCOPY));
    // Halving keeps the odd columns and the even rows, as the platform does.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(small.At(x, y), Marker(2 * x + 1, 2 * y)) << x << "," << y;
}

TEST(GdiBlit, StretchClippedKeepsTheMapping) {
    // The clip lets only columns 1 to 4 and rows 2 to 6 of the target change.
    Canvas column(1, 4), target(6, 8, RGB(1, 1, 1));
    FillMarkers(&column);
    IntersectClipRect(target.dc, 1, 2, 5, 7);
    // A one-pixel column stretched over a rectangle that leaves the clip and the surface.
    ASSERT_TRUE(StretchBlt(target.dc, -2, 0, 10, 16, column.dc, 0, 0, 1, 4, SRCCOPY));
    // The clip has to go before the check, since GetPixel reports CLR_INVALID for pixels outside
    // it.
    SelectClipRgn(target.dc, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x) {
            bool inside = x >= 1 && x < 5 && y >= 2 && y < 7;
            // Sixteen rows from four make each source row four high, counted from the rectangle's
            // own top and not from the clip's. Rows 2 and 3 therefore show source row 0, and rows
            // 4 to 6 source row 1.
            EXPECT_EQ(target.At(x, y), inside ? Marker(0, y / 4) : RGB(1, 1, 1))
                << x << "," << y;
        }
    // A source rectangle reaching past the source surface copies only what exists.
    Canvas small(2, 2, RGB(200, 0, 0));
    target.Fill(RGB(1, 1, 1));
    // Of the 2 x 2 source rectangle at (1, 1) only its first pixel exists. Doubled, it covers
    // destination pixels (0, 0) to (1, 1), and the rest of the target keeps its colour.
    ASSERT_TRUE(StretchBlt(target.dc, 0, 0, 4, 4, small.dc, 1, 1, 2, 2, SRCCOPY));
    EXPECT_EQ(target.At(1, 1), RGB(200, 0, 0));
    EXPECT_EQ(target.At(2, 2), RGB(1, 1, 1));
}

TEST(GdiBlit, AlphaBlendAtHalfRoundsEachChannel) {
    Canvas src(4, 2, RGB(255, 100, 0)), dst(4, 2, RGB(0, 50, 201));
    // The third field is a constant alpha of 128 for the whole picture. The last is 0, so the
    // source pixels' own top byte plays no part.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dst.dc, 1, 0, 2, 2, src.dc, 0, 0, 2, 2, blend));
    // Adding 127 before dividing by 255 rounds to nearest. For s = 100 and d = 50 it is (12800 +
    // 6350 + 127) / 255 = 75.
    auto mix = [](int s, int d) { return (s * 128 + d * 127 + 127) / 255; };
    EXPECT_EQ(dst.At(1, 1), RGB(mix(255, 0), mix(100, 50), mix(0, 201)));
    // The blend covers columns 1 and 2, so columns 0 and 3 on either side must be unchanged.
    EXPECT_EQ(dst.At(0, 0), RGB(0, 50, 201));
    EXPECT_EQ(dst.At(3, 0), RGB(0, 50, 201));
    // Every channel pair against the reference formula.
    for (int a : {1, 77, 128, 254}) {
        // Steps of 5 and 3 both reach 0 and 255 and give 52 * 86 = 4472 pairs for each alpha,
        // enough to catch a rounding shortcut that is off by one.
        for (int s = 0; s < 256; s += 5)
            for (int d = 0; d < 256; d += 3) {
                // One pixel tests three pairs at once, (s, d), (d, s) and (s, 255 - d). Mixing up
                // two channels would also show, because they differ for most values.
                SetPixel(src.dc, 0, 0, RGB(s, d, s));
                SetPixel(dst.dc, 0, 0, RGB(d, s, 255 - d));
                BLENDFUNCTION f{AC_SRC_OVER, 0, static_cast<BYTE>(a), 0};
                AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, f);
                auto ref = [a](int x, int y) { return (x * a + y * (255 - a) + 127) / 255; };
                ASSERT_EQ(dst.At(0, 0), RGB(ref(s, d), ref(d, s), ref(s, 255 - d))) << a << " " << s << " " << d;
            }
    }
}

TEST(GdiBlit, AlphaBlendOfLongRowsAndStretchedSourcesMatchesTheFormula) {
    const int w = 37;  // long enough for the four-pixel path, with a tail
    Canvas src(w, 3), dst(w, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) {
            // The factors keep every channel within a byte for x up to 36 and y up to 2: red peaks
            // at 252, green falls to 75 and blue peaks at 216. RGB therefore loses no bits.
            SetPixel(src.dc, x, y, RGB(x * 7, 255 - x * 5, y * 90 + x));
            SetPixel(dst.dc, x, y, RGB(255 - x * 3, x * 6, 200 - y * 50));
        }
    // Blending overwrites its destination, so the old pixels are saved here for the formula to use
    // afterwards.
    Canvas before(w, 3);
    BitBlt(before.dc, 0, 0, w, 3, dst.dc, 0, 0, SRCCOPY);
    auto ref = [](COLORREF s, COLORREF d, int a) {
        auto mix = [a](int x, int y) { return (x * a + y * (255 - a) + 127) / 255; };
        return RGB(mix(GetRValue(s), GetRValue(d)), mix(GetGValue(s), GetGValue(d)), mix(GetBValue(s), GetBValue(d)));
    };
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 200, 0};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, w, 2, src.dc, 0, 0, w, 2, blend));
    // The last row takes the first half of the source's last row, stretched twice as wide.
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 2, w - 1, 1, src.dc, 0, 2, (w - 1) / 2, 1, blend));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w - 1; ++x) {
            // Rows 0 and 1 were blended one to one. Row 2 spread 18 source pixels over 36 columns,
            // so column 35 takes source column 17.
            int sx = y < 2 ? x : x / 2;
            ASSERT_EQ(dst.At(x, y), ref(src.At(sx, y), before.At(x, y), 200)) << x << "," << y;
        }
}

TEST(GdiBlit, PixelsOutsideTheSurfaceOrClipAreInvalid) {
    Canvas canvas(3, 3, RGB(5, 5, 5));
    EXPECT_EQ(GetPixel(canvas.dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc, 3, 0), CLR_INVALID);
    // SetPixel reports a pixel below the last row in the same way as GetPixel does, instead of
    // writing outside the bitmap.
    EXPECT_EQ(SetPixel(canvas.dc, 0, 3, RGB(1, 1, 1)), CLR_INVALID);
    // The clip now excludes (0, 0), so a pixel that exists on the surface becomes unreadable
    // through this DC, while (1, 1) still reads normally.
    IntersectClipRect(canvas.dc, 1, 1, 3, 3);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), RGB(5, 5, 5));
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

// ---- Shapes and fills ----

TEST(GdiShapes, FillRectIsRightAndBottomExclusiveAndClipped) {
    Canvas canvas(10, 10);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    // An ordinary rectangle, one hanging over the top-left, one over the bottom-right, one wholly
    // outside and one with its edges reversed.
    struct Case {
        RECT rect;
    } cases[] = {{{2, 3, 5, 7}}, {{-5, -5, 2, 2}}, {{8, 8, 100, 100}}, {{20, 20, 30, 30}}, {{5, 5, 3, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
        canvas.Fill(RGB(0, 0, 0));
        // The call reports success even where nothing is painted, as for the outside and the
        // reversed rectangles.
        EXPECT_EQ(FillRect(canvas.dc, &c.rect, brush), 1);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // For the reversed rectangle x >= 5 and x < 3 can't both hold, so the test expects
                // it to paint nothing and not to be normalised.
                bool inside = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                ASSERT_EQ(canvas.At(x, y), inside ? RGB(10, 20, 30) : RGB(0, 0, 0)) << x << "," << y;
            }
    }
    // The clip rectangle limits a fill too.
    canvas.Fill(RGB(0, 0, 0));
    EXPECT_EQ(IntersectClipRect(canvas.dc, 4, 4, 6, 6), SIMPLEREGION);
    RECT all{0, 0, 10, 10};
    FillRect(canvas.dc, &all, brush);
    // Lifted before reading, because (3, 3) and (6, 6) lie outside the clip and would otherwise
    // read as CLR_INVALID.
    SelectClipRgn(canvas.dc, nullptr);
    EXPECT_EQ(canvas.At(3, 3), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(4, 4), RGB(10, 20, 30));
    EXPECT_EQ(canvas.At(6, 6), RGB(0, 0, 0));
    DeleteObject(brush);
}

TEST(GdiShapes, EllipseStaysInsideItsBoxAndIsSymmetric) {
    struct Case {
        // Right and bottom are exclusive. The cases cover a wide box, an odd-sized circle, a
        // narrow fill, a box partly off the canvas and a single pixel.
        int left, top, right, bottom;
        bool pen, brush;
    } cases[] = {{2, 3, 22, 13, true, true}, {0, 0, 9, 9, true, false}, {1, 1, 4, 8, false, true},
                 {-6, -4, 8, 6, true, true}, {5, 5, 6, 6, true, true}};
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        Canvas canvas(24, 16, RGB(0, 0, 0));
        // The null pen and null brush switch off the outline or the fill. The cast gives both arms
        // of the conditional the same handle type.
        SelectObject(canvas.dc, c.pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
        SelectObject(canvas.dc, c.brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
        ASSERT_TRUE(Ellipse(canvas.dc, c.left, c.top, c.right, c.bottom));
        int w = c.right - c.left, h = c.bottom - c.top;
        // Set when some drawn pixel lies in the box's first column or row. Without this, a shape
        // that is too small but symmetric, or one not drawn at all, would pass the mirror checks.
        bool touchesLeft = false, touchesTop = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                COLORREF got = canvas.At(x, y);
                bool inBox = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                if (!inBox) {
                    ASSERT_EQ(got, RGB(0, 0, 0)) << x << "," << y;
                    continue;
                }
                // Mirror images within the box match (where both are on the canvas).
                int mx = c.left + c.right - 1 - x, my = c.top + c.bottom - 1 - y;
                // The mirror of x is left + right - 1 - x, so in the first box column 2 pairs with
                // 2 + 22 - 1 - 2 = 21. In the box starting at -6, column 7 pairs with -6, which is
                // off the canvas and can't be compared.
                if (mx >= 0 && mx < 24) {
                    ASSERT_EQ(got, canvas.At(mx, y)) << x << "," << y;
                }
                if (my >= 0 && my < 16) {
                    ASSERT_EQ(got, canvas.At(x, my)) << x << "," << y;
                }
                if (got != RGB(0, 0, 0) && x == c.left) touchesLeft = true;
                if (got != RGB(0, 0, 0) && y == c.top) touchesTop = true;
                // Corners of the box stay empty once it is large enough to be round.
                if (w > 3 && h > 3 && (x == c.left || x == c.right - 1) && (y == c.top || y == c.bottom - 1)) {
                    ASSERT_EQ(got, RGB(0, 0, 0));
                }
            }
        // With an even size this picks the later of the two middle lines: the first box, rows 3 to
        // 12, gives cy = 3 + 5 = 8.
        int cx = c.left + w / 2, cy = c.top + h / 2;
        // A box that starts at a negative coordinate has its first column and row off the canvas,
        // so neither its touching nor its left end can be seen.
        if (c.left >= 0 && c.top >= 0) {
            EXPECT_TRUE(touchesLeft);
            EXPECT_TRUE(touchesTop);
            // The middle row's ends are the pen, its centre the brush.
            EXPECT_EQ(canvas.At(c.left, cy), c.pen ? RGB(255, 0, 0) : c.brush ? RGB(0, 0, 255) : RGB(0, 0, 0));
            // In a box of four pixels or fewer the outline can reach the centre, so the centre's
            // colour is checked only on larger ones.
            if (w > 4 && h > 4) {
                EXPECT_EQ(canvas.At(cx, cy), c.brush ? RGB(0, 0, 255) : RGB(0, 0, 0));
            }
        }
    }
    // Each round's canvas has been destroyed by now and its DC with it, so no DC still holds the
    // shared pen or brush.
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    Canvas canvas(8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, brush);
    // With exclusive edges the shape covers columns 1 to 5 and rows 1 to 4. So (5, 4) is its last
    // outline pixel, and (6, 5) must stay background.
    Rectangle(canvas.dc, 1, 1, 6, 5);
    EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(5, 4), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(4, 3), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(6, 5), RGB(0, 0, 0));
    // Stock objects replace the pen and brush, so the canvas isn't left holding them when they are
    // deleted.
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

// ---- Text ----

struct WinMetrics {
    // All three are in font design units, so a value in pixels is em pixels * winAscent / units.
    int units, winAscent, winDescent;
};

// The font's own OS/2 numbers, read straight from the file.
bool ReadWinMetrics(const char* path, WinMetrics* out) {
    // Returns false when the library, the font file or its OS/2 table can't be had, and leaves the
    // output untouched in those cases.
    FT_Library library;
    if (FT_Init_FreeType(&library)) return false;
    FT_Face face;
    bool ok = FT_New_Face(library, path, 0, &face) == 0;
    if (ok) {
        // The table belongs to the face, so its numbers are copied out before FT_Done_Face
        // releases it.
        TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        ok = os2 != nullptr;
        if (ok) *out = WinMetrics{face->units_per_EM, os2->usWinAscent, os2->usWinDescent};
        FT_Done_Face(face);
    }
    // The library goes last, after any face opened from it.
    FT_Done_FreeType(library);
    return ok;
}

// Tests of the GdiText fixture are skipped when this file can't be read.
constexpr char TAHOMA[] = "/usr/share/wine/fonts/tahoma.ttf";

// A positive height asks for a cell of that size and a negative one for the em. The caller owns
// the font and has to deselect it before deleting it.
HFONT MakeFont(int height, int weight = FW_MEDIUM, BYTE quality = CLEARTYPE_QUALITY, const char16_t* face = u"Tahoma") {
    LOGFONTW log{};
    log.lfHeight = height;
    log.lfWeight = weight;
    log.lfCharSet = EASTEUROPE_CHARSET;
    log.lfOutPrecision = OUT_RASTER_PRECIS;
    log.lfQuality = quality;
    // Copies at most LF_FACESIZE - 1 characters. The struct was zeroed, so the name stays
    // terminated even when it is cut short.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) log.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&log);
}

// Where a colour shows on a canvas: the bounding box of pixels that differ from the background,
// and of those that are exactly the text colour.
struct Ink {
    // The starting bounds are inverted, so the first differing pixel replaces all four. With no
    // ink they stay inverted, which is why callers check Any() before trusting the box.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    // The lowest row containing a pixel of the exact text colour, or -1 if there is none. Softened
    // edge pixels don't move it, so it marks where solid stems end.
    int solidBottom = -1;
    int count = 0, solid = 0;
    bool Any() const { return count > 0; }
};

// Scans the whole canvas. A pixel counts as ink if it differs at all from the background, so
// blended glyph edges are included in the box but not in the solid count.
Ink FindInk(const Canvas& canvas, COLORREF background, COLORREF text) {
    Ink ink;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            COLORREF c = canvas.At(x, y);
            if (c == background) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            if (c == text) {
                ++ink.solid;
                ink.solidBottom = std::max(ink.solidBottom, y);
            }
        }
    return ink;
}

class GdiText : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests may rely on the metrics
        // being filled in.
        if (!ReadWinMetrics(TAHOMA, &tahoma)) GTEST_SKIP() << "Tahoma (fonts-wine) is not installed";
    }
    WinMetrics tahoma{};
};

// A positive height asks for the cell: the em is the largest whole number of pixels whose rounded
// win ascent and descent fit in it, so some cells come out a pixel short (as the platform
// measured Tahoma).
TEST_F(GdiText, PositiveHeightIsTheWinCellOfTahoma) {
    struct Case {
        // The cell is ascent plus descent, and the cell less the internal leading is the em.
        // Height 20 gives 16 + 3 = 19 rows and an em of 19 - 3 = 16 pixels.
        int height, cell, ascent, descent, internalLeading;
    } cases[] = {
        {12, 12, 10, 2, 2}, {13, 13, 11, 2, 2}, {20, 19, 16, 3, 3},
        {24, 24, 20, 4, 4}, {26, 25, 21, 4, 4}, {40, 40, 33, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        HFONT font = MakeFont(c.height);
        ASSERT_NE(font, nullptr);
        Canvas canvas(8, 8);
        HGDIOBJ old = SelectObject(canvas.dc, font);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.cell);
        EXPECT_EQ(tm.tmAscent, c.ascent);
        EXPECT_EQ(tm.tmDescent, c.descent);
        EXPECT_EQ(tm.tmInternalLeading, c.internalLeading);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Hello", 5, &size));
        // The text extent's height has to be the real cell and not the requested height, which
        // differ for 20 and 26.
        EXPECT_EQ(size.cy, c.cell);
        EXPECT_GT(size.cx, c.cell);
        LOGFONTW back{};
        ASSERT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof back));
        // The font object reports the height that was asked for, even when the realised cell is a
        // pixel shorter.
        EXPECT_EQ(back.lfHeight, c.height);
        SelectObject(canvas.dc, old);
        DeleteObject(font);
    }
    // A negative height is the em: the cell comes out taller.
    HFONT em = MakeFont(-20);
    Canvas canvas(8, 8);
    SelectObject(canvas.dc, em);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
    // Ascent and descent are each scaled from font units by an em of 20 and rounded on their own,
    // so their sum can differ from rounding the total.
    EXPECT_EQ(tm.tmAscent, static_cast<int>(std::lround(20.0 * tahoma.winAscent / tahoma.units)));
    EXPECT_EQ(tm.tmDescent, static_cast<int>(std::lround(20.0 * tahoma.winDescent / tahoma.units)));
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(em);
}

TEST_F(GdiText, AlignmentPlacesTheCellAtTheReferencePoint) {
    HFONT font = MakeFont(40);
    const COLORREF bg = RGB(255, 255, 255), fg = RGB(0, 0, 128);
    // The name only labels failures. Each case varies one axis from left top, so a wrong offset
    // points to one flag.
    struct Case {
        UINT align;
        const char* name;
    } cases[] = {{TA_LEFT | TA_TOP, "left top"},   {TA_CENTER | TA_TOP, "centre top"},
                 {TA_RIGHT | TA_TOP, "right top"}, {TA_LEFT | TA_BOTTOM, "left bottom"},
                 {TA_LEFT | TA_BASELINE, "left baseline"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference point (100, 70) is far enough from every edge that the text fits whichever
        // way it is aligned.
        Canvas canvas(200, 140, bg);
        SelectObject(canvas.dc, font);
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, fg);
        SetTextAlign(canvas.dc, c.align);
        TEXTMETRICW tm{};
        GetTextMetricsW(canvas.dc, &tm);
        SIZE size{};
        GetTextExtentPoint32W(canvas.dc, u"HIH", 3, &size);
        const int x = 100, y = 70;
        ASSERT_TRUE(ExtTextOutW(canvas.dc, x, y, 0, nullptr, u"HIH", 3, nullptr));
        Ink ink = FindInk(canvas, bg, fg);
        ASSERT_TRUE(ink.Any());
        // It also ensures that solidBottom below rests on real stems and not on a stray pixel.
        EXPECT_GT(ink.solid, 100);  // stems drawn in the text colour itself
        // TA_CENTER contains the TA_RIGHT bit, so it has to be compared in full and tested first;
        // a plain check for TA_RIGHT would match centred text too.
        int cellLeft = (c.align & TA_CENTER) == TA_CENTER ? x - size.cx / 2 : (c.align & TA_RIGHT) ? x - size.cx : x;
        // TA_BASELINE likewise contains TA_BOTTOM. At height 40 the ascent is 33 and the cell 40,
        // so with y = 70 the cell's top is 37 for the baseline, 30 for the bottom and 70
        // otherwise.
        int cellTop = (c.align & TA_BASELINE) == TA_BASELINE ? y - tm.tmAscent : (c.align & TA_BOTTOM) ? y - tm.tmHeight : y;
        // H and I have flat feet on the baseline and sit within the cell, close to its sides.
        EXPECT_EQ(ink.solidBottom, cellTop + tm.tmAscent - 1);
        EXPECT_GE(ink.top, cellTop);
        // One row more than the solid stems is allowed, for softened edges.
        EXPECT_LE(ink.bottom, cellTop + tm.tmAscent);
        EXPECT_GE(ink.left, cellLeft);
        // The few pixels of slack here and on the right allow for the blank space a glyph keeps on
        // either side.
        EXPECT_LE(ink.left, cellLeft + 6);
        EXPECT_LT(ink.right, cellLeft + size.cx);
        EXPECT_GE(ink.right, cellLeft + size.cx - 7);
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    }
    DeleteObject(font);
}

TEST_F(GdiText, DrawTextCentresAndClips) {
    HFONT font = MakeFont(20);
    const COLORREF bg = RGB(0, 0, 0), fg = RGB(255, 255, 0);
    Canvas canvas(160, 60, bg);
    SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, fg);
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.dc, &tm);
    const int cell = tm.tmHeight;
    // The rectangle is 120 wide and 40 high and doesn't start at the origin, so mixing up offsets
    // and absolute positions would show.
    RECT rect{20, 10, 140, 50};
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc, u"Menu", 4, &size);
    int height = DrawTextW(canvas.dc, u"Menu", -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // With a cell of 19 this is 20 - 9 + 19 = 30. The text starts 11 rows below the rectangle's
    // top, at row 21, and ends before row 40.
    EXPECT_EQ(height, 20 - cell / 2 + cell);  // from the rectangle's top to the text's bottom
    Ink ink = FindInk(canvas, bg, fg);
    ASSERT_TRUE(ink.Any());
    int left = 20 + (120 - size.cx) / 2;
    EXPECT_GE(ink.left, left);
    EXPECT_LE(ink.right, left + size.cx);
    EXPECT_GE(ink.top, 20);
    EXPECT_LT(ink.bottom, 40);

    // Right and bottom: the cell's right and bottom edges on the rectangle's.
    canvas.Fill(bg);
    height = DrawTextW(canvas.dc, u"Menu", 4, &rect, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    // Bottom-aligned text ends at the rectangle's bottom, so the returned height is the full 40.
    // The cell starts at row 50 - 19 = 31.
    EXPECT_EQ(height, 40);
    ink = FindInk(canvas, bg, fg);
    EXPECT_GE(ink.left, 140 - size.cx);
    EXPECT_LT(ink.right, 140);
    EXPECT_GE(ink.right, 140 - 4);
    EXPECT_GE(ink.top, 30);
    EXPECT_LT(ink.bottom, 50);

    // Without DT_SINGLELINE the vertical flags place nothing: the text starts at the top.
    for (UINT vertical : {UINT(DT_VCENTER), UINT(DT_BOTTOM)}) {
        SCOPED_TRACE(vertical);
        canvas.Fill(bg);
        // The result is now just one line's height, because the text begins at the rectangle's
        // top. Its rows run from 10 to 28.
        EXPECT_EQ(DrawTextW(canvas.dc, u"Menu", -1, &rect, DT_CENTER | vertical), cell);
        ink = FindInk(canvas, bg, fg);
        EXPECT_GE(ink.top, 10);
        EXPECT_LT(ink.bottom, 30);
    }

    // Clipped to the rectangle unless DT_NOCLIP.
    canvas.Fill(bg);
    RECT narrow{10, 10, 30, 40};
    DrawTextW(canvas.dc, u"Wide text", -1, &narrow, DT_LEFT | DT_TOP);
    ink = FindInk(canvas, bg, fg);
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 30);
    canvas.Fill(bg);
    DrawTextW(canvas.dc, u"Wide text", -1, &narrow, DT_LEFT | DT_TOP | DT_NOCLIP);
    // Ink beyond column 40 is well past the rectangle's right edge at 30, so the text really runs
    // on.
    EXPECT_GT(FindInk(canvas, bg, fg).right, 40);

    // DT_CALCRECT measures; line breaks make lines; prefixes go without DT_NOPREFIX.
    RECT calc{5, 5, 6, 6};
    // The pair \r\n counts as one break and a lone \n as another, giving three lines and 3 * 19 =
    // 57. A length of -1 means the string ends at its terminator.
    EXPECT_EQ(DrawTextW(canvas.dc, u"ab\r\ncd\nef", -1, &calc, DT_CALCRECT), 3 * cell);
    EXPECT_EQ(calc.bottom, 5 + 3 * cell);
    RECT one{0, 0, 1, 1}, two{0, 0, 1, 1};
    // A doubled ampersand stands for one literal ampersand, so the width must equal that of the
    // three characters actually drawn.
    DrawTextW(canvas.dc, u"a&&b", -1, &one, DT_CALCRECT);
    GetTextExtentPoint32W(canvas.dc, u"a&b", 3, &size);
    EXPECT_EQ(one.right, size.cx);
    // A single ampersand only marks the next letter and takes no room, so the width is that of the
    // bare word.
    DrawTextW(canvas.dc, u"&File", -1, &two, DT_CALCRECT);
    GetTextExtentPoint32W(canvas.dc, u"File", 4, &size);
    EXPECT_EQ(two.right, size.cx);
    // The rectangle still holds the last result. It must now grow, because DT_NOPREFIX makes the
    // ampersand an ordinary character with a width of its own.
    DrawTextW(canvas.dc, u"&File", -1, &two, DT_CALCRECT | DT_NOPREFIX);
    GetTextExtentPoint32W(canvas.dc, u"&File", 5, &size);
    EXPECT_EQ(two.right, size.cx);

    // Word breaks fill lines up to the rectangle's width; an end ellipsis keeps a line inside it.
    GetTextExtentPoint32W(canvas.dc, u"one two", 7, &size);
    // The width is exactly that of the first two words, so they must stay together on a line that
    // they fill to the last pixel, and the third goes to a second line.
    RECT wrap{0, 0, size.cx, 0};
    EXPECT_EQ(DrawTextW(canvas.dc, u"one two three", -1, &wrap, DT_WORDBREAK | DT_CALCRECT), 2 * cell);
    EXPECT_EQ(wrap.right, size.cx);
    GetTextExtentPoint32W(canvas.dc, u"abcdef", 6, &size);
    // Room for six of the twelve letters, so the text has to be shortened.
    RECT cut{0, 0, size.cx, 20};
    DrawTextW(canvas.dc, u"abcdefghijkl", -1, &cut, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(cut.right, size.cx);
    // The lower bound rules out a result cut back to little more than the dots.
    EXPECT_GT(cut.right, size.cx / 2);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(GdiText, OpaqueFillsClippingAndBackgroundMode) {
    HFONT font = MakeFont(20);
    Canvas canvas(100, 40, RGB(0, 0, 0));
    SelectObject(canvas.dc, font);
    // The fill idiom: no text, ETO_OPAQUE, the background colour.
    SetBkColor(canvas.dc, RGB(1, 2, 3));
    RECT rect{10, 5, 30, 15};
    EXPECT_TRUE(ExtTextOutW(canvas.dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr));
    // First and last pixel of the rectangle, followed by the pixels just beyond its right and left
    // edges, which must stay black.
    EXPECT_EQ(canvas.At(10, 5), RGB(1, 2, 3));
    EXPECT_EQ(canvas.At(29, 14), RGB(1, 2, 3));
    EXPECT_EQ(canvas.At(30, 14), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(9, 5), RGB(0, 0, 0));

    // ETO_CLIPPED keeps the text inside its rectangle.
    canvas.Fill(RGB(0, 0, 0));
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    RECT clip{12, 4, 26, 14};
    // The text starts left of the clip and above it and runs past its right edge, so it is cut on
    // several sides at once.
    ExtTextOutW(canvas.dc, 5, 0, ETO_CLIPPED, &clip, u"WWWWW", 5, nullptr);
    Ink ink = FindInk(canvas, RGB(0, 0, 0), RGB(255, 255, 255));
    ASSERT_TRUE(ink.Any());
    EXPECT_GE(ink.left, 12);
    EXPECT_LT(ink.right, 26);
    EXPECT_GE(ink.top, 4);
    EXPECT_LT(ink.bottom, 14);
    // A line starting far left of the clip: its first glyphs lie wholly outside and are skipped.
    canvas.Fill(RGB(0, 0, 0));
    ExtTextOutW(canvas.dc, -60, 0, ETO_CLIPPED, &clip, u"WWWWWWWWWW", 10, nullptr);
    ink = FindInk(canvas, RGB(0, 0, 0), RGB(255, 255, 255));
    ASSERT_TRUE(ink.Any());
    EXPECT_GE(ink.left, 12);
    EXPECT_LT(ink.right, 26);

    // OPAQUE background mode fills the text cell.
    canvas.Fill(RGB(0, 0, 0));
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(200, 0, 0));
    SIZE size{};
    // Spaces leave no ink, so whatever appears on the canvas is the background fill of the cell.
    GetTextExtentPoint32W(canvas.dc, u"  ", 2, &size);
    ExtTextOutW(canvas.dc, 7, 9, 0, nullptr, u"  ", 2, nullptr);
    EXPECT_EQ(canvas.At(7, 9), RGB(200, 0, 0));
    // The cell spans size.cx by size.cy from (7, 9). This is its last pixel, and the next three
    // checks look just outside it on the right, below and on the left.
    EXPECT_EQ(canvas.At(7 + size.cx - 1, 9 + size.cy - 1), RGB(200, 0, 0));
    EXPECT_EQ(canvas.At(7 + size.cx, 9), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(7, 9 + size.cy), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(6, 9), RGB(0, 0, 0));

    // Text far off the surface is safe.
    EXPECT_TRUE(ExtTextOutW(canvas.dc, -100000, 2000000, 0, nullptr, u"Away", 4, nullptr));
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(GdiText, QualityAndWeightChangeTheGlyphs) {
    // Clears the canvas, draws the same word and measures it. It puts the system font back before
    // returning, so the caller can delete the font at once.
    auto draw = [](HFONT font, Canvas* canvas) {
        canvas->Fill(RGB(255, 255, 255));
        SelectObject(canvas->dc, font);
        SetBkMode(canvas->dc, TRANSPARENT);
        SetTextColor(canvas->dc, RGB(0, 0, 0));
        ExtTextOutW(canvas->dc, 2, 2, 0, nullptr, u"Rag", 3, nullptr);
        SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
        return FindInk(*canvas, RGB(255, 255, 255), RGB(0, 0, 0));
    };
    Canvas canvas(120, 50);
    HFONT mono = MakeFont(40, FW_NORMAL, NONANTIALIASED_QUALITY);
    Ink monoInk = draw(mono, &canvas);
    // Without smoothing a pixel is either text or background, so the two counts agree.
    EXPECT_EQ(monoInk.count, monoInk.solid);  // only the text colour itself
    HFONT smooth = MakeFont(40, FW_NORMAL, CLEARTYPE_QUALITY);
    Ink smoothInk = draw(smooth, &canvas);
    EXPECT_GT(smoothInk.count, smoothInk.solid);  // grey edges
    HFONT regular = MakeFont(13, FW_NORMAL, NONANTIALIASED_QUALITY);
    Ink regularInk = draw(regular, &canvas);
    HFONT bold = MakeFont(13, FW_SEMIBOLD, NONANTIALIASED_QUALITY);
    Ink boldInk = draw(bold, &canvas);
    // Requires over a quarter more solid pixels than the regular weight; a tiny difference in
    // outlines isn't enough.
    EXPECT_GT(boldInk.solid, regularInk.solid * 5 / 4);
    DeleteObject(mono);
    DeleteObject(smooth);
    DeleteObject(regular);
    DeleteObject(bold);
}

TEST_F(GdiText, WarmCacheDrawsWithoutRendering) {
    HFONT font = MakeFont(40);
    Canvas canvas(300, 50, RGB(0, 0, 0));
    SelectObject(canvas.dc, font);
    // The first drawing fills the cache with every letter used below, and with the space.
    ExtTextOutW(canvas.dc, 0, 0, 0, nullptr, u"Cache me", 8, nullptr);
    uint64_t before = FontRenderCount();
    // The same characters in another order: the cache must work by glyph and not by whole string.
    // Measuring part of the word afterwards must not render either.
    ExtTextOutW(canvas.dc, 0, 0, 0, nullptr, u"me Cache", 8, nullptr);
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc, u"ache", 4, &size);
    // The counter may already have moved because of earlier tests, so only the difference matters.
    EXPECT_EQ(FontRenderCount(), before);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiFont, MissingFaceFallsBackToAnotherFont) {
    // This test doesn't use the fixture, so it runs even where Tahoma isn't installed.
    HFONT font = MakeFont(20, FW_NORMAL, CLEARTYPE_QUALITY, u"No Such Face 12345");
    ASSERT_NE(font, nullptr);
    Canvas canvas(60, 30, RGB(0, 0, 0));
    SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkMode(canvas.dc, TRANSPARENT);
    ExtTextOutW(canvas.dc, 1, 1, 0, nullptr, u"Hi", 2, nullptr);
    EXPECT_TRUE(FindInk(canvas, RGB(0, 0, 0), RGB(255, 255, 255)).Any());
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.dc, &tm);
    // The fallback reaches the full 20, whereas Tahoma gives 19 for the same request.
    EXPECT_EQ(tm.tmHeight, 20);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// ---- PNG ----

struct PngKind {
    // Names both the trace message and the picture file.
    const char* name;
    int colorType;
    // Bits per channel. WritePng divides it by 8 to get bytes, so it has to be 8 or 16.
    int depth;
    bool interlaced;
};

// Writes a w x h PNG whose pixel (x, y) has the colour Expected(x, y) (grey pictures: its red).
COLORREF Expected(int x, int y) { return RGB(x * 40 % 256, y * 50 % 256, (x + y) * 30 % 256); }

// texts: that many compressed text chunks of almost 8 MB each once inflated.
bool WritePng(const std::string& path, const PngKind& kind, int w, int h, int texts = 0) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so any failure while writing lands in
    // this branch, which frees the structures, closes the file and returns false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, kind.depth, kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        // One palette entry per pixel, in row order, so w * h may not exceed the 256 entries an
        // 8-bit index can reach; 7 x 5 needs 35.
        for (int i = 0; i < w * h; ++i) {
            COLORREF c = Expected(i % w, i / w);
            palette.push_back(png_color{GetRValue(c), GetGValue(c), GetBValue(c)});
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    // A run of one letter compresses to almost nothing, so the file stays small while the inflated
    // text is large. It is static, so it is built once and shared by all chunks.
    static const std::string inflated(8u * 1024 * 1024 - 64, 'a');
    std::vector<png_text> notes(static_cast<size_t>(texts));
    for (png_text& note : notes) {
        note = png_text{};
        note.compression = PNG_TEXT_COMPRESSION_zTXt;
        // The struct's fields aren't const, hence the casts.
        note.key = const_cast<char*>("Comment");
        note.text = const_cast<char*>(inflated.c_str());
        note.text_length = inflated.size();
    }
    // The texts must be set before png_write_info, which writes the chunks that come ahead of the
    // pixels.
    if (texts > 0) png_set_text(png, info, notes.data(), texts);
    png_write_info(png, info);
    int channels = kind.colorType == PNG_COLOR_TYPE_RGB ? 3 : kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                 : kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    int bytes = kind.depth / 8;
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(static_cast<size_t>(w) * channels * bytes));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = Expected(x, y);
            // Red, green, blue and alpha in order, of which only the first channels are used. Grey
            // pictures therefore take the red value.
            int values[4] = {GetRValue(c), GetGValue(c), GetBValue(c), 77};
            // The index matching the palette's row order: with w = 7, pixel (2, 1) is entry 9.
            if (kind.colorType == PNG_COLOR_TYPE_PALETTE) values[0] = y * w + x;
            // In a grey picture the second channel is alpha, so it replaces the green value.
            if (kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) values[1] = 77;
            for (int ch = 0; ch < channels; ++ch) {
                png_byte* at = &rows[y][(static_cast<size_t>(x) * channels + ch) * bytes];
                if (bytes == 2) {
                    at[0] = static_cast<png_byte>(values[ch]);  // 16-bit: the 8-bit value in the high byte
                    // A non-zero low byte shows how the decoder narrows. 240 is stored as 0xF05A =
                    // 61530, and the tests expect the high byte, 240; scaling by 1/257 would round
                    // to 239.
                    at[1] = static_cast<png_byte>(0x5A);
                } else {
                    at[0] = static_cast<png_byte>(values[ch]);
                }
            }
        }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

TEST(GdiPng, EveryKindDecodesToTheSamePixels) {
    TempDevice device;
    const int w = 7, h = 5;
    PngKind kinds[] = {{"rgb", PNG_COLOR_TYPE_RGB, 8, false},
                       {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
                       {"palette", PNG_COLOR_TYPE_PALETTE, 8, false},
                       {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
                       {"grey-alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
                       {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
                       {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},
                       {"interlaced", PNG_COLOR_TYPE_RGB, 8, true}};
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::string file = std::string("Pictures/") + kind.name + ".png";
        device.WriteFile(file, "");
        // Replaces the empty file just created, through its path on the host, while the loader
        // below is given the device path.
        ASSERT_TRUE(WritePng(device.Path(file), kind, w, h));
        // Widens the name character by character, which works because the names are plain ASCII.
        std::u16string cePath = u"\\Pictures\\" + std::u16string(kind.name, kind.name + std::strlen(kind.name)) + u".png";
        HBITMAP bitmap = SHLoadImageFile(cePath.c_str());
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, w);
        EXPECT_EQ(info.bmHeight, h);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        bool grey = kind.colorType == PNG_COLOR_TYPE_GRAY || kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                BYTE r = GetRValue(Expected(x, y));
                // Colour pictures with an alpha of 77 must still give the full written colour, so
                // alpha is neither blended in nor multiplied into the channels.
                COLORREF want = grey ? RGB(r, r, r) : Expected(x, y);
                ASSERT_EQ(GetPixel(dc, x, y), want) << x << "," << y;
            }
        // The pixel words hold nothing above the colour: the alpha is gone.
        EXPECT_EQ(HostSurfaceOfBitmap(bitmap)->pixels[0] >> 24, 0u);
        // The bitmap has to leave the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

TEST(GdiPng, BadPicturesGiveNoBitmap) {
    TempDevice device;
    device.WriteFile("good.png", "");
    ASSERT_TRUE(WritePng(device.Path("good.png"), PngKind{"rgb", PNG_COLOR_TYPE_RGB, 8, false}, 64, 64));
    std::string good = device.ReadFile("good.png");
    ASSERT_GT(good.size(), 100u);
    // The undamaged picture loads, so the failures below are due to the damage and not to the
    // file's location or kind.
    ASSERT_NE(SHLoadImageFile(u"\\good.png"), nullptr);

    // A header claiming 5000 x 5000 (with a valid CRC) and nothing after it.
    auto big = [] {
        // 0x1388 is 5000, given twice, followed by depth 8 and colour type 2. The explicit length
        // 17 is needed because the string contains zero bytes.
        std::string ihdr("IHDR\x00\x00\x13\x88\x00\x00\x13\x88\x08\x02\x00\x00\x00", 17);
        uint32_t crc = 0xFFFFFFFF;
        for (unsigned char byte : ihdr) {
            crc ^= byte;
            // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so
            // the polynomial is applied without a branch.
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        crc ^= 0xFFFFFFFF;
        // The signature and the chunk length 13, which counts the data only and not the four
        // letters of the type. The CRC, by contrast, covers the type and the data.
        std::string out("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
        out += ihdr;
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((crc >> shift) & 0xFF));
        return out + std::string(4096, '\0');
    }();
    std::string corrupt = good;
    // Flips bits in every seventh byte from offset 60, past the 33 bytes of signature and header,
    // and leaves the end intact. The picture is thus recognised as a PNG and fails only further
    // in.
    for (size_t i = 60; i < corrupt.size() - 20; i += 7) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {{"truncated", good.substr(0, good.size() / 2)},
                 {"header only", good.substr(0, 8)},
                 {"garbage", std::string(2000, 'x')},
                 {"empty", ""},
                 {"corrupt", corrupt},
                 {"huge", big}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the same file, so the result must come from the present content and
        // not from an earlier load.
        device.WriteFile("bad.png", c.content);
        EXPECT_EQ(SHLoadImageFile(u"\\bad.png"), nullptr);
    }
    EXPECT_EQ(SHLoadImageFile(u"\\missing.png"), nullptr);
    // A path that climbs out of the device's root gives no bitmap, and neither does a null path.
    EXPECT_EQ(SHLoadImageFile(u"\\..\\outside.png"), nullptr);
    EXPECT_EQ(SHLoadImageFile(nullptr), nullptr);
}

// The growth of this process's address space while a forked child decodes the file (a fork's peak
// starts at its size), in megabytes; 255 when the child failed.
unsigned DecodeGrowthMegabytes(const WCHAR* cePath) {
    // Finds the line of /proc/self/status that starts with the field's name and reads the number
    // after it, in kB. It gives 0 if the field isn't there.
    auto kilobytes = [](const char* field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, std::strlen(field), field) == 0) return std::strtoul(line.c_str() + std::strlen(field), nullptr, 10);
        return 0ul;
    };
    // Each measurement gets a fresh process, because a peak never falls: one large decode would
    // hide the growth of every later one.
    pid_t child = fork();
    if (child == 0) {
        unsigned long before = kilobytes("VmSize:");
        HBITMAP bitmap = SHLoadImageFile(cePath);
        if (bitmap != nullptr) DeleteObject(bitmap);
        unsigned long grown = (kilobytes("VmPeak:") - before) / 1024;
        // An exit status has eight bits, so growth is capped at 254 and 255 is left to mean
        // failure. _exit leaves without running the exit handlers and buffers inherited from the
        // test process.
        _exit(static_cast<int>(grown < 254 ? grown : 254));
    }
    int status = 0;
    // A child killed by a signal hasn't exited normally and so also gives 255, which fails the
    // callers' limit.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
    return static_cast<unsigned>(WEXITSTATUS(status));
}

// A chunk with its length and CRC.
std::string Chunk(const std::string& type, const std::string& data, uint32_t claimedLength = 0) {
    // The CRC is taken over the type and the real data, while the length stays outside it.
    std::string body = type + data;
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : body) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    // Zero means the true length. Any other value is written in its place without adding data,
    // which makes a chunk that promises more than it holds.
    uint32_t length = claimedLength != 0 ? claimedLength : static_cast<uint32_t>(data.size());
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
    out += body;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((crc >> shift) & 0xFF));
    return out;
}

std::string Header(uint32_t width, uint32_t height) {
    std::string ihdr;
    // Both sides are written as four bytes with the highest first, so 240 becomes 00 00 00 F0.
    for (uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<char>((side >> shift) & 0xFF));
    // Depth 8, colour type 2 for RGB, and zeros for compression, filter and no interlacing. The
    // length is explicit because of the zero bytes.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr);
}

// Whatever a skin file holds, decoding it takes a bounded amount of memory: what libpng only warns
// about (a text chunk longer than its limit) is not allocated, text is not kept, pixels are few.
TEST(GdiPng, NoPictureMakesTheDecoderHoldMuchMemory) {
    TempDevice device;
    device.WriteFile("texts.png", "");
    const int TEXTS = 12;  // of 8 MB each once inflated
    ASSERT_TRUE(WritePng(device.Path("texts.png"), PngKind{"rgb", PNG_COLOR_TYPE_RGB, 8, false}, 64, 64, TEXTS));
    std::string texts = device.ReadFile("texts.png");
    // Confirms that the file is small on disk although its texts inflate to about 96 MB together.
    ASSERT_LT(texts.size(), 1024u * 1024);
    struct Case {
        const char* name;
        std::string content;
        // Whether a bitmap is expected. The memory limit applies to every case, including the
        // picture that loads.
        bool decodes;
    } cases[] = {
        {"a text chunk that claims 2 GB", Header(240, 125) + Chunk("tEXt", "Comment", 0x7FFFFF00), false},
        {"twelve compressed texts of 8 MB", texts, true},
        {"64 MB of pixels", Header(4096, 4096) + Chunk("IDAT", std::string("\x78\x9c", 2)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.WriteFile("skin.png", c.content);
        // The limit lies below both the 96 MB of inflated text and the 4096 * 4096 * 4 bytes = 64
        // MB of pixels, so holding either in full would exceed it. A crashed child reports 255 and
        // fails here too.
        EXPECT_LE(DecodeGrowthMegabytes(u"\\skin.png"), 48u);
        // The child's bitmap vanished with its process, so the file is decoded again here to see
        // whether it gives a picture.
        HBITMAP bitmap = SHLoadImageFile(u"\\skin.png");
        EXPECT_EQ(bitmap != nullptr, c.decodes);
        if (bitmap != nullptr) DeleteObject(bitmap);
    }
}

}  // namespace
