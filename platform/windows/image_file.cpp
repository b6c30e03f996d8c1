/*
 * Loads a picture file through GDI+ and hands it back as a GDI bitmap. GDI+ is started on the
 * first load; each load then opens the file, checks its size, creates a section of that size and
 * has the decoder fill it. A failure at one of these steps gives NULL, and the decoder's image is
 * released once it has been opened, whatever follows.
 */
#include "win32.h"

#include <gdiplus.h>

// The platform's own imaging decodes the picture; the result is a plain 32-bit DIB section so
// that GDI draws it like any other bitmap.
namespace {

// Bounds the memory one picture can take: 4096 x 4096 pixels at 4 bytes each is 64 MiB.
const UINT MAX_IMAGE_SIDE = 4096;

// Only a successful start is remembered, so after a failure the next call tries again.
bool StartImaging() {
    static ULONG_PTR token = 0;
    static bool started = false;
    if (!started) {
        Gdiplus::GdiplusStartupInput input;
        started = Gdiplus::GdiplusStartup(&token, &input, NULL) == Gdiplus::Ok;
    }
    return started;
}

}  // namespace

// The caller owns the returned bitmap and frees it with DeleteObject.
HBITMAP SHLoadImageFile(LPCWSTR fileName) {
    if (fileName == NULL || !StartImaging()) return NULL;
    Gdiplus::GpBitmap* image = NULL;
    if (Gdiplus::DllExports::GdipCreateBitmapFromFile(fileName, &image) != Gdiplus::Ok || image == NULL) return NULL;

    HBITMAP result = NULL;
    UINT width = 0;
    UINT height = 0;
    Gdiplus::DllExports::GdipGetImageWidth(image, &width);
    Gdiplus::DllExports::GdipGetImageHeight(image, &height);
    // The sizes start at 0, so a failed size query is turned away here as well.
    if (width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = static_cast<LONG>(width);
        info.bmiHeader.biHeight = -static_cast<LONG>(height);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = NULL;
        HBITMAP dib = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
        if (dib != NULL) {
            Gdiplus::BitmapData data = {};
            data.Width = width;
            data.Height = height;
            // Must match the section's own row length, which at 32 bits has no padding: 3 pixels
            // take 12 bytes.
            data.Stride = static_cast<INT>(width * 4);
            data.PixelFormat = PixelFormat32bppRGB;
            data.Scan0 = bits;
            Gdiplus::GpRect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
            // Reading straight into the section's pixels, converted to 32-bit RGB by the decoder.
            if (Gdiplus::DllExports::GdipBitmapLockBits(image, &rect,
                                                        Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                                        PixelFormat32bppRGB, &data) == Gdiplus::Ok) {
                Gdiplus::DllExports::GdipBitmapUnlockBits(image, &data);
                GdiFlush();
                result = dib;
            } else {
                DeleteObject(dib);
            }
        }
    }
    Gdiplus::DllExports::GdipDisposeImage(image);
    return result;
}
