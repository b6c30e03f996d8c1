// Tahoma drawn as the platform draws it at the sizes the programs use: which sizes come from the
// font's own bitmaps or one-bit outlines and which are grey, where a line's ink lies, and how the
// grey levels blend. The expected numbers are the platform's own drawing of the same calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>

#include "win32.h"

namespace {

constexpr char TAHOMA[] = "/usr/share/wine/fonts/tahoma.ttf";
constexpr COLORREF GROUND = RGB(16, 32, 48);
constexpr COLORREF WHITE = RGB(255, 255, 255);

struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int width = 0, height = 0;

    Canvas(int w, int h, COLORREF fill) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        previous = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

HFONT UiFont(int height, bool semibold) {
    LOGFONTW log{};
    log.lfHeight = height;
    log.lfWeight = semibold ? FW_SEMIBOLD : FW_MEDIUM;
    log.lfCharSet = EASTEUROPE_CHARSET;
    log.lfOutPrecision = OUT_RASTER_PRECIS;
    log.lfQuality = CLEARTYPE_QUALITY;
    CopyText(log.lfFaceName, TEXT("Tahoma"));
    return CreateFontIndirectW(&log);
}

struct Ink {
    int solid = 0, partial = 0;
    int left = 1 << 30, right = -1;
};

// White text drawn on the programs' kind of dark fill, from (2, 2).
Ink DrawLine(HFONT font, const WCHAR* text, SIZE* extent, Canvas* canvas) {
    SelectObject(canvas->dc, font);
    SetBkMode(canvas->dc, TRANSPARENT);
    SetTextColor(canvas->dc, WHITE);
    RECT rect{2, 2, canvas->width, canvas->height};
    DrawTextW(canvas->dc, text, -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    GetTextExtentPoint32W(canvas->dc, text, static_cast<int>(wcslen(text)), extent);
    Ink ink;
    for (int y = 0; y < canvas->height; ++y)
        for (int x = 0; x < canvas->width; ++x) {
            COLORREF c = canvas->At(x, y);
            if (c == GROUND) continue;
            ++(c == WHITE ? ink.solid : ink.partial);
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
    return ink;
}

class TextRaster : public testing::Test {
protected:
    void SetUp() override {
        if (access(TAHOMA, R_OK) != 0) GTEST_SKIP() << "Tahoma (fonts-wine) is not installed";
    }
};

TEST_F(TextRaster, EachSizeInksAsThePlatformDoes) {
    // 12, 13 and 20 are drawn from the font's own bitmaps, 17 (a 14-pixel em, which has none) as
    // a one-bit outline, and from a 17-pixel em up in grey.
    struct Case {
        int height;
        bool semibold;
        int solid, partial, left, right;
    } cases[] = {
        {12, false, 158, 0, 2, 71},    {13, false, 184, 0, 2, 75},    {20, false, 295, 0, 2, 116},
        {12, true, 262, 0, 2, 81},     {13, true, 323, 0, 2, 89},     {17, false, 265, 0, 3, 105},
        {24, false, 338, 426, 3, 143}, {26, false, 554, 291, 4, 154}, {40, false, 1489, 714, 4, 237},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + (c.semibold ? " semibold" : ""));
        HFONT font = UiFont(c.height, c.semibold);
        ASSERT_NE(font, nullptr);
        Canvas canvas(300, c.height * 2, GROUND);
        SIZE extent{};
        Ink ink = DrawLine(font, TEXT("Exit on Minimize"), &extent, &canvas);
        EXPECT_EQ(ink.solid, c.solid);
        EXPECT_EQ(ink.partial, c.partial);
        EXPECT_EQ(ink.left, c.left);
        EXPECT_EQ(ink.right, c.right);
        // The measured line is the drawn one: its ink ends inside the extent, at most a pixel short.
        EXPECT_LE(ink.right, 2 + extent.cx);
        EXPECT_GE(ink.right + 2, 2 + extent.cx);
        DeleteObject(font);
    }
}

TEST_F(TextRaster, GreyAdvancesAreThePlatformsMeasure) {
    // At the grey sizes the platform measures what it draws.
    struct Case {
        int height;
        int widths[5];
    } cases[] = {
        {24, {142, 190, 180, 60, 153}},
        {26, {154, 203, 192, 60, 161}},
        {40, {237, 308, 297, 96, 248}},
    };
    const WCHAR* const lines[] = {TEXT("Exit on Minimize"), TEXT("Phone Messages Mail"), TEXT("Settings Wi-Fi 12:45"),
                                  TEXT("lllIII|||"), TEXT("Hamburgefonstiv")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        HFONT font = UiFont(c.height, false);
        Canvas canvas(4, 4, GROUND);
        SelectObject(canvas.dc, font);
        for (int i = 0; i < 5; ++i) {
            SIZE size{};
            ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, lines[i], static_cast<int>(wcslen(lines[i])), &size));
            EXPECT_EQ(size.cx, c.widths[i]) << i;
        }
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

TEST_F(TextRaster, OneBitSizesDrawTheFontsOwnPixels) {
    // "Exit" at 13: the font's bitmap of each letter, one pixel stems, placed by its own advance.
    const char* const rows[] = {
        "#####.......#.#.",
        "#.............#.",
        "#.....#...#.#.##",
        "####...#.#..#.#.",
        "#.......#...#.#.",
        "#.......#...#.#.",
        "#......#.#..#.#.",
        "#####.#...#.#..#",
    };
    HFONT font = UiFont(13, false);
    Canvas canvas(40, 20, GROUND);
    SIZE extent{};
    DrawLine(font, TEXT("Exit"), &extent, &canvas);
    for (int y = 0; y < 8; ++y) {
        std::string drawn;
        for (int x = 0; x < 16; ++x) drawn += canvas.At(2 + x, 5 + y) == WHITE ? '#' : canvas.At(2 + x, 5 + y) == GROUND ? '.' : '?';
        EXPECT_EQ(drawn, rows[y]) << "row " << y;
    }
    DeleteObject(font);
}

TEST_F(TextRaster, GreyLevelsBlendTowardTheBrighterColour) {
    // One grey edge pixel of a 40-pixel 'l' stem over several grounds: light text keeps much of
    // its colour, dark text little, each channel on its own.
    struct Case {
        COLORREF text, ground;
    } cases[] = {
        {RGB(255, 255, 255), RGB(0, 0, 0)},
        {RGB(0, 0, 0), RGB(255, 255, 255)},
        {RGB(200, 100, 50), RGB(255, 255, 255)},
        {RGB(128, 128, 128), RGB(64, 64, 64)},
    };
    HFONT font = UiFont(40, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Canvas canvas(40, 50, c.ground);
        SelectObject(canvas.dc, font);
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, c.text);
        ExtTextOutW(canvas.dc, 4, 2, 0, nullptr, TEXT("l"), 1, nullptr);
        int greys = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 40; ++x) {
                COLORREF p = canvas.At(x, y);
                if (p == c.text || p == c.ground) continue;
                ++greys;
                for (int shift : {0, 8, 16}) {
                    int t = (c.text >> shift) & 0xFF, g = (c.ground >> shift) & 0xFF, v = (p >> shift) & 0xFF;
                    EXPECT_GE(v, std::min(t, g));
                    EXPECT_LE(v, std::max(t, g));
                }
            }
        EXPECT_GT(greys, 0);
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    }
    // The same grey pixel of white on black and of black on white both lean to white: the curve
    // favours the brighter colour, so dark text thins where light text holds.
    Canvas light(40, 50, RGB(0, 0, 0)), dark(40, 50, RGB(255, 255, 255));
    for (Canvas* canvas : {&light, &dark}) {
        SelectObject(canvas->dc, font);
        SetBkMode(canvas->dc, TRANSPARENT);
        SetTextColor(canvas->dc, canvas == &light ? RGB(255, 255, 255) : RGB(0, 0, 0));
        ExtTextOutW(canvas->dc, 4, 2, 0, nullptr, TEXT("l"), 1, nullptr);
        SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
    }
    int pairs = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x) {
            int l = light.At(x, y) & 0xFF, d = dark.At(x, y) & 0xFF;
            if (l == 0 || l == 255) continue;
            ++pairs;
            EXPECT_GT(l + d, 255) << "both sides of a grey pixel lean to white";
        }
    EXPECT_GT(pairs, 0);
    DeleteObject(font);
}

TEST_F(TextRaster, EveryColourBlendsEachLevelAlongTheSameCurve) {
    // The platform's values of white over black at each grey level: the level of every pixel of a
    // glyph shows in that drawing, and any other pair of colours must blend each channel from it.
    constexpr int CURVE[17] = {0, 77, 104, 124, 140, 154, 167, 178, 189, 199, 208, 217, 225, 233, 240, 248, 255};
    HFONT font = UiFont(40, false);
    auto draw = [&](COLORREF text, Canvas* canvas) {
        SelectObject(canvas->dc, font);
        SetBkMode(canvas->dc, TRANSPARENT);
        SetTextColor(canvas->dc, text);
        ExtTextOutW(canvas->dc, 3, 2, 0, nullptr, TEXT("Ragwo"), 5, nullptr);
        SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
    };
    Canvas levels(140, 50, RGB(0, 0, 0));
    draw(RGB(255, 255, 255), &levels);
    struct Case {
        COLORREF text, ground;
    } cases[] = {
        {RGB(255, 255, 255), RGB(16, 32, 48)}, {RGB(0, 0, 0), RGB(230, 240, 250)},
        {RGB(200, 100, 50), RGB(30, 140, 90)}, {RGB(128, 128, 128), RGB(128, 127, 129)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Canvas canvas(140, 50, c.ground);
        draw(c.text, &canvas);
        int greys = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 140; ++x) {
                int white = levels.At(x, y) & 0xFF, level = 0;
                while (level < 16 && CURVE[level] != white) ++level;
                if (white == 0) continue;
                ASSERT_EQ(CURVE[level], white) << "a value off the curve at " << x << "," << y;
                greys += level < 16;
                COLORREF p = canvas.At(x, y);
                for (int shift : {0, 8, 16}) {
                    int t = (c.text >> shift) & 0xFF, g = (c.ground >> shift) & 0xFF;
                    int expected = t >= g ? g + ((t - g) * CURVE[level] + 127) / 255 : t + (g - t) * CURVE[16 - level] / 255;
                    EXPECT_EQ((p >> shift) & 0xFF, static_cast<COLORREF>(expected)) << x << "," << y << " level " << level;
                }
            }
        EXPECT_GT(greys, 100);
    }
    DeleteObject(font);
}

}  // namespace
