// A scripted capture: the program's own windows, read back from their device contexts (the
// window's frame buffer, not the display), composed bottom to top on a screen-sized picture.
#define TARVEL_PLATFORM_CALLS
#include "win32.h"

#include <vector>

#include "platform/windows/run_setup.h"

namespace {

// Returning TRUE for skipped windows too keeps EnumWindows going; FALSE would cut the list short.
BOOL CALLBACK CollectShownWindows(HWND window, LPARAM list) {
    if (TarvelIsOurWindow(window) && IsWindowVisible(window) && !IsIconic(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

}  // namespace

bool TarvelCaptureScreen(const std::wstring& path) {
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height stores the rows top down, the order TarvelWritePng takes them in.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP picture = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (picture == NULL) return false;
    HDC memory = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(memory, picture);
    PatBlt(memory, 0, 0, width, height, BLACKNESS);

    // Top first in the platform's order; drawn bottom first.
    std::vector<HWND> windows;
    EnumWindows(CollectShownWindows, reinterpret_cast<LPARAM>(&windows));
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        RECT client = {};
        // Only the client area is copied, placed by its screen position: a client area starting at
        // (0, 26) lands 26 rows down, without its caption or borders.
        GetClientRect(*it, &client);
        POINT origin = {0, 0};
        ClientToScreen(*it, &origin);
        HDC dc = GetDC(*it);
        BitBlt(memory, origin.x, origin.y, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        ReleaseDC(*it, dc);
    }
    // GDI may still hold batched drawing, which has to finish before the section's memory is read
    // directly.
    GdiFlush();

    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    const unsigned char* bgrx = static_cast<const unsigned char*>(bits);
    // A pixel is blue, green, red and an unused byte, and 32-bit rows need no padding, so one
    // index covers the picture: pixel 2 reads bytes 8 to 10 and fills 6 to 8 in reverse.
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        rgb[i * 3] = bgrx[i * 4 + 2];
        rgb[i * 3 + 1] = bgrx[i * 4 + 1];
        rgb[i * 3 + 2] = bgrx[i * 4];
    }
    // The bitmap has to leave the context before it can be deleted, and deleting it frees bits, so
    // the pixels are copied out first.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(picture);
    return TarvelWritePng(path, rgb.data(), width, height);
}
