// Names in every script through the host's text calls: each character from a font that has its
// glyph (the face, or a fallback font), letters joined and ordered as their script asks, and
// Latin text drawn as before.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "win32.h"
#include "platform/host/gdi/font.h"
#include "platform/host/gdi/shaping.h"

namespace {

// Both tests build their font from this one description, so the glyph checks and the pixel checks
// look at the same face. A positive lfHeight asks for a line cell of 16 pixels, not for letters of
// that height.
LOGFONTW ListFontLog() {
    LOGFONTW log{};
    log.lfHeight = 16;
    log.lfWeight = FW_MEDIUM;
    log.lfQuality = CLEARTYPE_QUALITY;
    CopyText(log.lfFaceName, TEXT("Tahoma"));
    return log;
}

// Turns UTF-16 into one entry per character, so that a glyph's cluster can index the result
// directly. U+1F600 arrives as D83D DE00: 0x3D << 10 is 0xF400, plus 0x10000 and 0x200 gives
// 0x1F600. The text must be well formed, since the unit after a high surrogate is taken as its
// partner unchecked.
std::vector<uint32_t> CodePoints(const std::u16string& text) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size()) code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        codes.push_back(code);
    }
    return codes;
}

std::string Family(const FontFace* face) { return static_cast<FT_Face>(face->face)->family_name; }

TEST(TextScripts, EveryNameIsShapedFromFontsThatHaveItsGlyphs) {
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<uint32_t> visualClusters;  // left to right; empty when not checked
        bool joins;                            // letters take their joined forms
    };
    const Case cases[] = {
        {"Arabic", u"\u0645\u0631\u062D\u0628\u0627", {4, 3, 2, 1, 0}, true},
        {"Hebrew", u"\u05E9\u05DC\u05D5\u05DD", {3, 2, 1, 0}, false},
        {"Latin around Hebrew", u"ab \u05E9\u05DC cd", {0, 1, 2, 4, 3, 5, 6, 7}, false},
        // A name that begins in Arabic or Hebrew reads from the right, its Latin word on the left.
        {"Arabic, then Latin", u"\u0645\u062A\u0635\u0641\u062D Firefox", {6, 7, 8, 9, 10, 11, 12, 5, 4, 3, 2, 1, 0}, false},
        {"Arabic ending in a mark", u"\u0645\u0631\u062D\u0628\u0627!", {5, 4, 3, 2, 1, 0}, true},
        {"a number in brackets, then Hebrew", u"(2) \u05E9\u05DC", {5, 4, 3, 2, 1, 0}, false},
        {"Latin, then Arabic", u"Firefox \u0645\u062A\u0635\u0641\u062D", {0, 1, 2, 3, 4, 5, 6, 7, 12, 11, 10, 9, 8}, false},
        {"Devanagari", u"\u0939\u093F\u0928\u094D\u0926\u0940", {}, false},
        {"Japanese", u"\u65E5\u672C\u8A9E", {0, 1, 2}, false},
        {"Chinese", u"\u4E2D\u6587", {0, 1}, false},
        {"Korean", u"\uD55C\uAD6D\uC5B4", {0, 1, 2}, false},
        {"Bengali", u"\u09AC\u09BE\u0982\u09B2\u09BE", {}, false},
        {"Tamil", u"\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD", {}, false},
        {"Thai", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22", {}, false},
        {"Greek", u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", {}, false},
        {"Cyrillic", u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439", {}, false},
        {"decomposed e acute", u"Cafe\u0301", {0, 1, 2, 3}, false},
        {"emoji", u"\U0001F600", {0}, false},
    };
    std::lock_guard<std::recursive_mutex> guard(fontLock);
    std::shared_ptr<FontFace> tahoma = RealizeFont(ListFontLog());
    ASSERT_TRUE(tahoma);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> codes = CodePoints(c.text);
        std::vector<PlacedGlyph> glyphs;
        long long width = 0;
        ShapeText(tahoma.get(), codes.data(), codes.size(), &glyphs, &width);
        ASSERT_FALSE(glyphs.empty());
        EXPECT_GT(width, 0);
        int joined = 0;
        for (const PlacedGlyph& glyph : glyphs) {
            SCOPED_TRACE(Family(glyph.face));
            EXPECT_NE(0u, glyph.index);  // not the missing-glyph box of the font it is drawn from
            EXPECT_FALSE(FontGlyphIndex(glyph.face, glyph.index).coverage.empty());
            // A character Tahoma lacks comes from another font.
            if (!FontHasCode(tahoma.get(), codes[glyph.cluster])) {
                EXPECT_NE(tahoma.get(), glyph.face);
            }
            uint32_t isolated = FT_Get_Char_Index(static_cast<FT_Face>(glyph.face->face), codes[glyph.cluster]);
            if (glyph.index != isolated) ++joined;
        }
        if (c.joins) {
            EXPECT_GE(joined, static_cast<int>(codes.size()) - 1);
        }
        if (!c.visualClusters.empty()) {
            std::vector<uint32_t> clusters;
            std::vector<PlacedGlyph> byX = glyphs;
            std::stable_sort(byX.begin(), byX.end(), [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.x < b.x; });
            for (const PlacedGlyph& glyph : byX) clusters.push_back(glyph.cluster);
            EXPECT_EQ(c.visualClusters, clusters);
        }
    }
}

// The fonts the run list installs cover each language fontconfig knows by its orthography.
TEST(TextScripts, AFontServesEveryLanguageOfTheRunList) {
    ASSERT_TRUE(FcInit());
    for (const char* language : {"ko", "th", "bn", "ta", "zh-cn", "ja", "hi", "ar", "he", "el", "ru"}) {
        FcPattern* pattern = FcPatternCreate();
        FcLangSet* languages = FcLangSetCreate();
        FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language));
        FcPatternAddLangSet(pattern, FC_LANG, languages);
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        EXPECT_TRUE(fonts != nullptr && fonts->nfont > 0) << "no font for " << language << " (tools/install-deps.sh run)";
        if (fonts != nullptr) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcLangSetDestroy(languages);
        FcPatternDestroy(pattern);
    }
}

// A word takes its letters from one font: Tahoma has the Greek pi alone, and a Greek word with
// it comes wholly from the font that has them all; Latin beside it stays in Tahoma.
TEST(TextScripts, AWordOfOneScriptComesFromOneFont) {
    std::lock_guard<std::recursive_mutex> guard(fontLock);
    std::shared_ptr<FontFace> tahoma = RealizeFont(ListFontLog());
    ASSERT_TRUE(tahoma);
    ASSERT_TRUE(FontHasCode(tahoma.get(), 0x03C0));
    ASSERT_FALSE(FontHasCode(tahoma.get(), 0x03B5));
    const std::u16string text = u"\u0395\u03C0\u03B9\u03C0\u03BB\u03AD\u03BF\u03BD Pi";  // "Επιπλέον Pi"
    std::vector<uint32_t> codes = CodePoints(text);
    std::vector<PlacedGlyph> glyphs;
    long long width = 0;
    ShapeText(tahoma.get(), codes.data(), codes.size(), &glyphs, &width);
    ASSERT_EQ(codes.size(), glyphs.size());
    std::set<std::string> greek;
    for (const PlacedGlyph& glyph : glyphs) {
        EXPECT_NE(0u, glyph.index);
        if (glyph.cluster < 8) greek.insert(Family(glyph.face));
        if (glyph.cluster > 8) {
            EXPECT_EQ(tahoma.get(), glyph.face);
        }
    }
    EXPECT_EQ(1u, greek.size());
    EXPECT_EQ(0u, greek.count("Tahoma"));
}

struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 160, 24);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::vector<COLORREF> Draw(HFONT font, const std::u16string& text, bool placed = false) {
        RECT all{0, 0, 160, 24};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(white);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        if (placed) {
            // Each character at the place its own advance gives: a run that nothing shapes.
            std::vector<INT> ends(text.size()), dx(text.size());
            for (size_t i = 0; i < text.size(); ++i) {
                SIZE size{};
                GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(i + 1), &size);
                ends[i] = size.cx;
            }
            for (size_t i = 0; i < text.size(); ++i) dx[i] = ends[i] - (i > 0 ? ends[i - 1] : 0);
            ExtTextOutW(dc, 0, 0, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), dx.data());
        } else {
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &all, DT_SINGLELINE | DT_NOPREFIX);
        }
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 160; ++x) pixels.push_back(GetPixel(dc, x, y));
        return pixels;
    }
};

TEST(TextScripts, ADecomposedNameShowsAsItsComposedFormAndEveryScriptInks) {
    LOGFONTW log = ListFontLog();
    HFONT font = CreateFontIndirectW(&log);
    ASSERT_NE(nullptr, font);
    Canvas canvas;
    // The trailing " (2)" makes the comparison cover the advance too: an accent that took up width
    // of its own would shift it.
    EXPECT_EQ(canvas.Draw(font, u"Caf\u00E9 (2)"), canvas.Draw(font, u"Cafe\u0301 (2)"));
    std::vector<COLORREF> empty = canvas.Draw(font, u"");
    for (const std::u16string& name : {std::u16string(u"\u0645\u0631\u062D\u0628\u0627"), std::u16string(u"\u0939\u093F\u0928\u094D\u0926\u0940"),
                                       std::u16string(u"\u65E5\u672C\u8A9E"), std::u16string(u"\U0001F600")}) {
        std::vector<COLORREF> drawn = canvas.Draw(font, name);
        EXPECT_NE(empty, drawn);
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, name.c_str(), static_cast<int>(name.size()), &size));
        EXPECT_GT(size.cx, 4);
    }
    DeleteObject(font);
}

// Latin and Cyrillic names (all in Tahoma) are drawn character by character, as before there was any
// shaping or bidirectional order: exactly as when their positions are given.
TEST(TextScripts, LatinNamesAreDrawnAsCharacterByCharacter) {
    LOGFONTW log = ListFontLog();
    HFONT font = CreateFontIndirectW(&log);
    ASSERT_NE(nullptr, font);
    Canvas canvas;
    for (const std::u16string& name : {std::u16string(u"Firefox (2)"), std::u16string(u"Caf\u00E9 na\u00EFve \u00C5ngstr\u00F6m"),
                                       std::u16string(u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439 1.2!")}) {
        std::vector<COLORREF> drawn = canvas.Draw(font, name);
        EXPECT_TRUE(drawn == canvas.Draw(font, name, true));
        EXPECT_TRUE(drawn != canvas.Draw(font, u""));
    }
    DeleteObject(font);
}

// A character drawn as the missing-glyph box looks like any other missing one: a name in each
// script drawn with one of its characters replaced by one no font has looks different.
TEST(TextScripts, NoNameInAnyScriptIsDrawnWithABox) {
    LOGFONTW log = ListFontLog();
    HFONT font = CreateFontIndirectW(&log);
    ASSERT_NE(nullptr, font);
    Canvas canvas;
    const std::u16string names[] = {
        u"\uD55C\uAD6D\uC5B4",                          // Korean
        u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22",  // Thai
        u"\u09AC\u09BE\u0982\u09B2\u09BE",             // Bengali
        u"\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD",             // Tamil
        u"\u4E2D\u6587",                                // Chinese
        u"\u65E5\u672C\u8A9E\u3072\u3089\u304C\u306A",  // Japanese
        u"\u0939\u093F\u0928\u094D\u0926\u0940",       // Hindi
        u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629",  // Arabic
        u"\u05E2\u05D1\u05E8\u05D9\u05EA",             // Hebrew
        u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC",  // Greek
        u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439",  // Cyrillic
        u"\U0001F600\u2764",                            // emoji
    };
    for (const std::u16string& name : names) {
        std::vector<COLORREF> drawn = canvas.Draw(font, name);
        for (size_t i = 0; i < name.size(); ++i) {
            if (name[i] >= 0xDC00 && name[i] < 0xE000) continue;  // the second half of a pair
            bool pair = name[i] >= 0xD800 && name[i] < 0xDC00;
            std::u16string boxed = name.substr(0, i) + u"\uE000" + name.substr(i + (pair ? 2 : 1));
            EXPECT_TRUE(drawn != canvas.Draw(font, boxed)) << "character " << i << " of a name is drawn as a box";
        }
    }
    DeleteObject(font);
}

}  // namespace
