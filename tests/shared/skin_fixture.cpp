#include "skin_fixture.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "shared/skin/skin.h"
#include "platform/host/testing.h"

bool WritePatternPng(const std::string& path, int width, int height, const std::function<unsigned(int, int)>& rgb) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned c = rgb(x, y);
            row[x * 3] = static_cast<png_byte>(c >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(c >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

TestCanvas::TestCanvas(int width, int height, COLORREF fill) {
    dc = CreateCompatibleDC(NULL);
    bitmap = CreateCompatibleBitmap(dc, width, height);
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
