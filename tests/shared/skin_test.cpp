/*
 * Checks skin loading, palette lookup, the repeated background strip and the drawing helpers by
 * painting into memory contexts and reading pixels back. Patterns give pixels colours that encode
 * where they sit, so a wrong source position shows as a wrong colour. A typical test builds a
 * host, loads a picture and calls the code under test, whose results land in the globals skinImage
 * and backgroundStrip; the strip has to be built after the skin it copies from. Later tests
 * measure the contrast between text and surface colours, and the last one measures the fonts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "shared/skin/skin.h"
#include "skin_fixture.h"

namespace {

// A skin picture whose unit (ux, uy) has its own colour, drawn at `scale` pixels per unit.
unsigned UnitColour(int ux, int uy) { return (static_cast<unsigned>(ux) << 16) | (static_cast<unsigned>(uy) << 8) | 0x5A; }

// Integer division gives the pixels of one unit the same colour: at scale 2, columns 20 and 21
// both become unit 10.
std::function<unsigned(int, int)> UnitPattern(int scale) {
    return [scale](int x, int y) { return UnitColour(x / scale, y / scale); };
}

TEST(Skin, PictureIsStretchedToTheUnitGridAtEitherScale) {
    struct Case {
        int screenW, screenH, scale, pictureScale;
    } cases[] = {
        {480, 640, 2, 1},  // a 240 x 125 picture shown doubled
        {240, 320, 1, 2},  // a 480 x 250 picture shown halved
        {480, 640, 2, 2},
        {240, 320, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenW << "x" << c.screenH << " picture scale " << c.pictureScale);
        SkinHost host(c.screenW, c.screenH, c.scale);
        host.LoadPattern(240 * c.pictureScale, 125 * c.pictureScale, UnitPattern(c.pictureScale));
        ASSERT_NE(skinImage.skinDC, nullptr);
        BITMAP info = {};
        ASSERT_NE(GetObjectW(skinImage.bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, 240 * c.scale);
        EXPECT_EQ(info.bmHeight, 125 * c.scale);
        const int units[][2] = {{0, 0}, {239, 124}, {219, 3}, {192, 16}, {47, 79}, {120, 122}};
        for (const auto& u : units) {
            for (int dy = 0; dy < c.scale; ++dy) {
                for (int dx = 0; dx < c.scale; ++dx) {
                    // The whole unit is compared, so at scale 2 a doubled picture must fill the 2
                    // x 2 block and not just its first pixel.
                    EXPECT_EQ(Rgb(GetPixel(skinImage.skinDC, u[0] * c.scale + dx, u[1] * c.scale + dy)),
                              UnitColour(u[0], u[1]))
                        << "unit " << u[0] << "," << u[1];
                }
            }
        }
    }
}

TEST(Skin, HolderContextGetsItsOwnBitmapBack) {
    SkinHost host(240, 320, 1);
    WritePatternPng(host.device.Path("skin.png"), 240, 125, UnitPattern(1));
    TestCanvas holder(4, 4, RGB(1, 2, 3));
    HDC screen = CreateCompatibleDC(NULL);
    // LoadSkin is called directly because LoadFile uses a holder of its own, which is gone by the
    // time it returns.
    LoadSkin(screen, holder.dc, TEXT("\\skin.png"));
    DeleteDC(screen);
    EXPECT_EQ(GetCurrentObject(holder.dc, OBJ_BITMAP), holder.bitmap);
    EXPECT_EQ(Rgb(GetPixel(holder.dc, 0, 0)), 0x010203u);
}

TEST(Skin, PaletteEntryIsTheFirstPixelOfItsUnit) {
    SkinHost host(480, 640, 2);
    // Only pixel (10, 248) carries the colour: entry 5 must read exactly that one.
    host.LoadPattern(480, 250, [](int x, int y) { return (x == 10 && y == 248) ? 0xC01020u : 0x202020u; });
    // Entry 5 sits at unit (5, 124), in the last row of the grid: 5 * 2 = 10 and 124 * 2 = 248.
    // Averaging the 2 x 2 block would mix in 0x202020 from its other three pixels.
    EXPECT_EQ(SkinColor(5), RGB(0xC0, 0x10, 0x20));
    EXPECT_EQ(SkinColor(4), RGB(0x20, 0x20, 0x20));
}

TEST(Skin, SkinLoadsOnlyOnce) {
    SkinHost host(240, 320, 1);
    host.LoadPattern(240, 125, [](int, int) { return 0x112233u; });
    WritePatternPng(host.device.Path("other.png"), 240, 125, [](int, int) { return 0x445566u; });
    // The host is not rebuilt, so skinImage still holds the first picture and this second load has
    // to leave it alone.
    host.LoadFile(TEXT("\\other.png"));
    EXPECT_EQ(Rgb(SkinColor(0)), 0x112233u);
}

// Band column k of the pattern skin (scale 1) has colour k in red/green, row in blue.
unsigned BandColour(int k, int row) { return (static_cast<unsigned>(k) << 8) | static_cast<unsigned>(row); }

TEST(Skin, BackgroundStripRepeatsTheBandAcrossTheScreen) {
    // The rules part on the 400 x 320 screen: column 330 shows band column 330 - 240 = 90 for the
    // launcher but 330 - 320 = 10 for settings, while column 250 shows 10 under both.
    struct Case {
        int screenW, screenH;
        StripRepeatRule rule;
        int width;
        int repeatFrom;  // where the strip starts again from its own first column
    } cases[] = {
        {320, 240, STRIP_REPEAT_LAUNCHER, 320, 240},
        {320, 240, STRIP_REPEAT_SETTINGS, 320, 240},
        {240, 320, STRIP_REPEAT_LAUNCHER, 240, 240},
        {400, 320, STRIP_REPEAT_LAUNCHER, 400, 240},
        {400, 320, STRIP_REPEAT_SETTINGS, 400, 320},
        {640, 240, STRIP_REPEAT_LAUNCHER, 640, 240},  // more than twice the band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenW << "x" << c.screenH << " rule " << c.rule);
        SkinHost host(c.screenW, c.screenH, 1);
        // Only skin rows 120 to 123 carry band colours; the rest is white, so a strip taken from a
        // wrong row cannot match.
        host.LoadPattern(240, 125, [](int x, int y) { return y >= 120 && y < 124 ? BandColour(x, y - 120) : 0xFFFFFFu; });
        BuildBackgroundStrip(c.rule);
        ASSERT_NE(backgroundStrip.dc, nullptr);
        EXPECT_EQ(backgroundStrip.width, c.width);
        // The expected column is found by repeated subtraction because one step is not enough on
        // the widest screen: 500 - 240 - 240 = 20.
        for (int x = 0; x < c.width; ++x) {
            // Below the repeat start the band itself (repeated where the screen's short side is
            // wider than the band); from there on the strip's own first columns again.
            int source = x;
            while (source >= c.repeatFrom) source -= c.repeatFrom;
            while (source >= 240) source -= 240;
            for (int row = 0; row < 4; ++row) {
                ASSERT_EQ(Rgb(GetPixel(backgroundStrip.dc, x, row)), BandColour(source, row)) << "x " << x;
            }
        }
    }
}

TEST(Skin, BackgroundStripIsRebuiltFromScratch) {
    SkinHost host(240, 320, 1);
    host.LoadPattern(240, 125, [](int x, int y) { return BandColour(x, y % 4); });
    BuildBackgroundStrip(STRIP_REPEAT_LAUNCHER);
    // Kept only to compare handles; nothing is drawn through it once the strip has been built
    // again.
    HDC first = backgroundStrip.dc;
    BuildBackgroundStrip(STRIP_REPEAT_LAUNCHER);
    EXPECT_NE(backgroundStrip.dc, nullptr);
    EXPECT_NE(backgroundStrip.dc, first);
    EXPECT_EQ(Rgb(GetPixel(backgroundStrip.dc, 17, 2)), BandColour(17, 2));
}

TEST(Skin, TileBackgroundCopiesWholeBandsDownFromTheTop) {
    // In the first case the copies start at rows 10, 14 and 18. A lastRowDrawn of 9 lies above
    // top, so no row counts as drawn.
    struct Case {
        int top, bottom, lastRowDrawn;
    } cases[] = {
        {10, 20, 21},  // three 4-pixel copies, the last reaching 2 pixels below
        {10, 14, 13},
        {10, 11, 13},
        {10, 10, 9},   // nothing when top >= bottom
        {10, 5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom);
        SkinHost host(240, 320, 1);
        host.LoadPattern(240, 125, [](int x, int y) { return BandColour(x, y % 4); });
        BuildBackgroundStrip(STRIP_REPEAT_LAUNCHER);
        // Band colours have no red, so this grey cannot be mistaken for a copied pixel.
        TestCanvas target(240, 40, RGB(0xEE, 0xEE, 0xEE));
        TileBackground(target.dc, 5, c.top, 60, c.bottom);
        for (int y = 0; y < 40; ++y) {
            bool drawn = y >= c.top && y <= c.lastRowDrawn;
            // Column 30 must show band column 25, as the band starts at the rectangle's left edge,
            // 5, and not at the target's.
            EXPECT_EQ(Rgb(GetPixel(target.dc, 30, y)), drawn ? BandColour(30 - 5, (y - c.top) % 4) : 0xEEEEEEu)
                << "row " << y;
            EXPECT_EQ(Rgb(GetPixel(target.dc, 60, y)), 0xEEEEEEu) << "right of the rectangle, row " << y;
        }
    }
}

TEST(Skin, FillSolidFillsTheRectangleAndKeepsTheBackgroundColour) {
    SkinHost host(240, 320, 1);
    TestCanvas target(50, 50, RGB(0, 0, 0));
    SetBkColor(target.dc, RGB(1, 2, 3));
    // Right and bottom are exclusive, so the last filled pixel is (19, 29), and the three black
    // checks lie one pixel outside.
    RECT rect = {10, 12, 20, 30};
    FillSolid(target.dc, rect, RGB(200, 100, 50));
    EXPECT_EQ(GetBkColor(target.dc), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(target.dc, 10, 12), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(target.dc, 19, 29), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(target.dc, 20, 29), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 19, 30), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 9, 12), RGB(0, 0, 0));
}

TEST(Skin, BlendImageMixesAtConstantOpacity) {
    SkinHost host(240, 320, 1);
    TestCanvas target(20, 20, RGB(0, 0, 200));
    TestCanvas source(10, 10, RGB(200, 100, 0));
    // Opacity 128 of 255 gives red 200 * 128 / 255 = 100.4 and blue 200 * 127 / 255 = 99.6, hence
    // the tolerance of 1. The 10-pixel source is stretched to 20, so column 15 is blended only if
    // the stretch works.
    BlendImage(target.dc, 0, 0, 20, 10, source.dc, 0, 0, 10, 10, 128);
    COLORREF blended = GetPixel(target.dc, 15, 5);
    EXPECT_NEAR(GetRValue(blended), 100, 1);
    EXPECT_NEAR(GetGValue(blended), 50, 1);
    EXPECT_NEAR(GetBValue(blended), 100, 1);
    EXPECT_EQ(GetPixel(target.dc, 15, 15), RGB(0, 0, 200));
}

// ---- what the programs see when the skin cannot be read ----------------------------------------

double Luminance(COLORREF c) {
    // Channel values are gamma-encoded and have to be made linear before they are weighted and
    // added: 128 becomes about 0.216, not 0.502.
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}

double Contrast(COLORREF a, COLORREF b) {
    double la = Luminance(a), lb = Luminance(b);
    // Ordering the two makes the ratio at least 1 whichever colour is the text; black and white
    // give 1.05 / 0.05 = 21.
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

TEST(Skin, UnreadablePictureLeavesAReadableSurface) {
    const char* contents[] = {nullptr, "", "not a picture at all", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff"};
    for (const char* content : contents) {
        SCOPED_TRACE(content == nullptr ? "missing" : content);
        SkinHost host(240, 320, 1);
        if (content != nullptr) host.device.WriteFile("skin.png", content);
        host.LoadFile(TEXT("\\skin.png"));
        // A failed load still has to leave a surface to read from, with colours far enough apart:
        // an all-black one would give a contrast of 1.
        ASSERT_NE(skinImage.skinDC, nullptr);
        EXPECT_GE(Contrast(SkinColor(6), SkinColor(5)), 7.0);
        EXPECT_GE(Contrast(SkinColor(6), SkinColor(9)), 4.5);
        EXPECT_GE(Contrast(SkinColor(1), GetPixel(skinImage.skinDC, 0, 20)), 4.5);
        EXPECT_GE(Contrast(GetPixel(skinImage.skinDC, 212, 0), GetPixel(skinImage.skinDC, 208, 8)), 4.5);
        BuildBackgroundStrip(STRIP_REPEAT_LAUNCHER);
        EXPECT_GE(Contrast(SkinColor(2), GetPixel(backgroundStrip.dc, 0, 0)), 4.5);
    }
}

// ---- our own skins -----------------------------------------------------------------------------

TEST(Skin, OurSkinsReadWellAtBothScales) {
    const char* names[] = {"default.png", "daylight.png"};
    for (const char* name : names) {
        for (int scale = 1; scale <= 2; ++scale) {
            SCOPED_TRACE(testing::Message() << name << " at scale " << scale);
            SkinHost host(240 * scale, 320 * scale, scale);
            std::ifstream in(std::string(TARVEL_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
            ASSERT_TRUE(in) << "the skin is committed in assets/";
            host.device.WriteFile("skin.png", std::string(std::istreambuf_iterator<char>(in), {}));
            host.LoadFile(TEXT("\\skin.png"));
            EXPECT_GE(Contrast(SkinColor(6), SkinColor(5)), 7.0) << "item text on rows";
            EXPECT_GE(Contrast(SkinColor(6), SkinColor(9)), 4.5) << "choice entries on the open list";
            // The title background may change from row to row, so each row from unit 16 up to 40
            // is measured, at column 0 only.
            for (int y = 16 * scale; y < 40 * scale; ++y) {
                EXPECT_GE(Contrast(SkinColor(1), GetPixel(skinImage.skinDC, 0, y)), 4.5) << "title text, row " << y;
            }
            BuildBackgroundStrip(STRIP_REPEAT_LAUNCHER);
            for (int y = 0; y < 4 * scale; ++y) {
                EXPECT_GE(Contrast(SkinColor(2), GetPixel(backgroundStrip.dc, 3, y)), 4.5) << "credit line";
            }
            // The strip's text colour is itself a skin pixel, at unit (212, 0); its background is
            // sampled at column 208.
            COLORREF stripText = GetPixel(skinImage.skinDC, 212 * scale, 0);
            for (int y = 0; y < 16 * scale; ++y) {
                EXPECT_GE(Contrast(stripText, GetPixel(skinImage.skinDC, 208 * scale, y)), 4.5) << "strip text";
            }
            // The press tint, blended at half over a row, keeps the item text readable.
            COLORREF row = SkinColor(5), tint = SkinColor(0);
            COLORREF pressed = RGB((GetRValue(row) + GetRValue(tint)) / 2, (GetGValue(row) + GetGValue(tint)) / 2,
                                   (GetBValue(row) + GetBValue(tint)) / 2);
            EXPECT_GE(Contrast(SkinColor(6), pressed), 3.0) << "item text on a pressed row";
        }
    }
}

TEST(Skin, FontTableCellHeightsAndWeightsAtEitherScale) {
    for (int scale = 1; scale <= 2; ++scale) {
        // displayScale has to be set before CreateFontTable runs, and the rows below copy the font
        // handles, so they have to follow it.
        SkinHost host(240 * scale, 320 * scale, scale);
        CreateFontTable();
        struct Row {
            const char* name;
            HFONT font;
            // Both heights are listed because they do not simply double: status goes from 13 to 25
            // and list from 19 to 40.
            int cell[2];  // at scale 1 and 2: the asked height, or a pixel less where no whole em fits it
            LONG weight;
        } rows[] = {
            {"status", statusFont, {13, 25}, FW_MEDIUM},
            {"list", listFont, {19, 40}, FW_MEDIUM},
            {"value", valueFont, {12, 24}, FW_SEMIBOLD},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << " at scale " << scale);
            ASSERT_NE(row.font, nullptr);
            TestCanvas target(10, 10, RGB(0, 0, 0));
            SelectObject(target.dc, row.font);
            TEXTMETRICW metrics = {};
            ASSERT_TRUE(GetTextMetricsW(target.dc, &metrics));
            EXPECT_EQ(metrics.tmHeight, row.cell[scale - 1]);
            EXPECT_EQ(metrics.tmWeight, row.weight);
        }
    }
}

}  // namespace
