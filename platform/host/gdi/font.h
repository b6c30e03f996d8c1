// Fonts of the gdi module: a face found by its known file or with fontconfig, sized the way the
// device measures a cell, and its rendered glyphs.
//
// The platform draws a size from the font's own bitmaps when it has them, one-bit where the font's
// 'gasp' table asks for no grey, and otherwise in grey levels 0 to TEXT_LEVELS.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/host/api/gdi.h"

constexpr int TEXT_LEVELS = 16;

struct Glyph {
    int left;     // from the pen position to the first column
    int top;      // from the baseline up to the first row
    int width;
    int rows;
    int advance;  // whole pixels
    bool missing;  // the font has no glyph for the code point (this is its missing-glyph box)
    std::vector<uint8_t> coverage;  // width x rows, 0 (none) to TEXT_LEVELS (full)
};

struct FontFace {
    void* face;  // FT_Face
    bool mono;    // asked for without anti-aliasing
    bool strike;  // the font has its own bitmaps at this size
    bool gray;    // anti-aliased at this size
    long emboldenStrength;  // 26.6 pixels added to stem widths; 0 for a face drawn as it is
    bool emboldenAdvance;   // a regular face made bold takes more room; a bold face has it already
    bool oblique;
    int emPixels;  // whole pixels per em, as the device sizes every face
    int ascent;
    int descent;
    int height;
    int internalLeading;
    int externalLeading;
    int aveCharWidth;
    int maxCharWidth;
    int weight;
    bool rendered[256];  // the Latin-1 glyphs sit in a table, the rest in the map
    Glyph latin[256];
    std::unordered_map<uint32_t, Glyph> others;
    std::unordered_map<uint32_t, Glyph> byIndex;  // glyphs that shaping chose, by their index
    std::unordered_map<uint32_t, FontFace*> fallbacks;  // a face for each code point it lacks; null: none has it
    std::map<std::vector<uint32_t>, FontFace*> runFallbacks;  // a face for each set of letters it lacks; null: none
    void* shaper;  // hb_font_t, made at the first shaped run
    ~FontFace();
};

// Held around every use of a FontFace and of FreeType.
extern std::recursive_mutex fontLock;

// The face for a LOGFONTW, shared between fonts that ask for the same thing; null when no font
// at all can be loaded.
std::shared_ptr<FontFace> RealizeFont(const LOGFONTW& log);
// The rendered glyph of a code point (cached); never null.
const Glyph& FontGlyph(FontFace* face, uint32_t codePoint);
// The rendered glyph of a glyph index of the face (cached); never null.
const Glyph& FontGlyphIndex(FontFace* face, uint32_t index);
bool FontHasCode(FontFace* face, uint32_t codePoint);
// Another installed font that has the code point, sized and drawn like the face (cached for the
// process); null when none has it.
FontFace* FallbackFace(FontFace* face, uint32_t codePoint);
// Another installed font that has every one of the code points (sorted, without repeats), in the
// order FallbackFace searches (cached for the process); null when none has them all.
FontFace* FallbackFaceForAll(FontFace* face, const std::vector<uint32_t>& codePoints);
// FreeType's load flags for the face's glyphs, for whatever measures them.
int FontLoadFlags(const FontFace* face);
// How many times FreeType rendered a glyph, to see the cache at work.
uint64_t FontRenderCount();
