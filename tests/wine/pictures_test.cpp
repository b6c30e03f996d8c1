#include <gtest/gtest.h>

#include <string>

#include "pictures.h"

namespace {

// The comparison itself, on pictures made here: a word drawn a pixel apart is text drawn
// differently; a word on one side only, or a changed fill, is a fault.
Picture Filled(uint32_t colour) {
    Picture p;
    p.width = 240;
    p.height = 320;
    p.pixels.assign(240 * 320, colour);
    return p;
}

void Word(Picture* p, int x, int y) {
    for (int k = 0; k < 5; ++k)
        for (int dy = 0; dy < 10; ++dy) p->pixels[(y + dy) * 240 + x + k * 4] = 0xFFFFFF;
}

TEST(PictureComparison, TextMayMoveALittleButNotVanishAndFillsMustMatch) {
    struct Case {
        const char* what;
        int wordX;       // -1: no word on the second picture
        bool fillDiffers;
        bool fault;
    };
    const Case cases[] = {
        {"the same", 100, false, false},
        {"a pixel apart", 101, false, false},
        {"far apart", 140, false, true},
        {"on one side only", -1, false, true},
        {"a fill of another colour", 100, true, true},
        {"a glyph's edge a step lighter", 100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture a = Filled(0x1A1D23), b = Filled(0x1A1D23);
        Word(&a, 100, 50);
        if (c.wordX >= 0) Word(&b, c.wordX, 50);
        if (std::string(c.what) == "a glyph's edge a step lighter") {
            a.pixels[60 * 240 + 99] = 0xD5D8DB;
            b.pixels[60 * 240 + 99] = 0xD6D8DC;
        }
        if (c.fillDiffers)
            for (int y = 200; y < 260; ++y)
                for (int x = 0; x < 240; ++x) b.pixels[y * 240 + x] = 0x1A1D24;
        int text = 0;
        EXPECT_EQ(!PictureDifferences(a, b, &text).empty(), c.fault);
    }
}

}  // namespace
