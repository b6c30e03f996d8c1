/*
 * Writes a computed picture as a PNG, gives a test a drawing surface it owns, and starts a host on
 * which that picture becomes the loaded skin. The skin goes through a file on the temporary
 * device, so the loader does its own reading. Constructing a SkinHost comes first, because it
 * clears the process-wide skin records.
 */
#include "skin_fixture.h"

#include <vector>

#include "shared/skin/skin.h"
#include "platform/host/internal/png_write.h"
#include "platform/host/testing.h"

bool WritePatternPng(const std::string& path, int width, int height, const std::function<unsigned(int, int)>& rgb) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = rgb(x, y) & 0xFFFFFFu;
    }
    return HostWritePng(path, pixels.data(), width, height);
}

TestCanvas::TestCanvas(int width, int height, COLORREF fill) {
    dc = CreateCompatibleDC(NULL);
    bitmap = CreateCompatibleBitmap(dc, width, height);
    // A bitmap cannot be deleted while it is selected, so the replaced one is kept for the
    // destructor to put back first.
    original = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    FillSolid(dc, all, fill);
}

TestCanvas::~TestCanvas() {
    SelectObject(dc, original);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

SkinHost::SkinHost(int screenWidth, int screenHeight, int scale) {
    HostStartTest(device.root(), screenWidth, screenHeight);
    displayScale = scale;
    // The records belong to the process; each test starts without a skin (the old objects leak).
    skinImage = SkinImage{};
    backgroundStrip = BackgroundStrip{};
}

void SkinHost::LoadPattern(int width, int height, const std::function<unsigned(int, int)>& rgb) {
    WritePatternPng(device.Path("skin.png"), width, height, rgb);
    LoadFile(TEXT("\\skin.png"));
}

void SkinHost::LoadFile(const WCHAR* cePath) {
    HDC screen = CreateCompatibleDC(NULL);
    TestCanvas holder(4, 4, RGB(0, 0, 0));
    LoadSkin(screen, holder.dc, cePath);
    DeleteDC(screen);
}

unsigned Rgb(COLORREF colour) {
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}
