// Runs of text that drawing code point by code point cannot show: scripts whose letters join or
// reorder, right-to-left text, combining marks, and characters the font lacks (taken from
// another installed font, as the platform links fonts).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/gdi/font.h"

struct PlacedGlyph {
    FontFace* face;    // the font the glyph comes from
    uint32_t index;    // its glyph in that font
    int x;             // from the run's left edge
    int y;             // up from the baseline
    uint32_t cluster;  // the first code point it shows
};

// Code points that need shaping or a bidirectional order even when the font has them. Latin
// text never reaches the table.
inline bool NeedsShaping(uint32_t code) {
    struct Range {
        uint32_t first, last;
    };
    static constexpr Range RANGES[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0590, 0x08FF}, {0x0900, 0x0DFF}, {0x0E00, 0x0FFF},
        {0x1000, 0x109F}, {0x1100, 0x11FF}, {0x1700, 0x18AF}, {0x1900, 0x1CFF}, {0x1DC0, 0x1DFF},
        {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20FF}, {0xA800, 0xABFF},
        {0xFB1D, 0xFDFF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFE70, 0xFEFF}, {0x10000, 0x10FFFF},
    };
    for (const Range& range : RANGES)
        if (code >= range.first && code <= range.last) return true;
    return false;
}

// The glyphs of a line of code points, in visual order (left to right), and its width in pixels.
// The paragraph's direction is that of its first strong character (left to right without one).
// False, with nothing changed, where HarfBuzz or FriBidi cannot be loaded: the line is then drawn
// character by character.
bool ShapeText(FontFace* face, const uint32_t* codes, size_t count, std::vector<PlacedGlyph>* glyphs, long long* width);
