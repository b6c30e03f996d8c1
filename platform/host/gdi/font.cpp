// Fonts through fontconfig and FreeType, sized by the cell height rule of the device: a positive
// LOGFONTW height is the OS/2 win ascent plus win descent, a negative one the em height.
#include "platform/host/gdi/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/host/gdi/shaping_library.h"
#include "platform/host/internal/utf.h"

std::recursive_mutex fontLock;

namespace {

// Debian's fonts-wine puts Tahoma here, a folder fontconfig does not index by default.
constexpr char WINE_FONT_FOLDER[] = "/usr/share/wine/fonts";
// When the asked face is missing: a face every Debian desktop has, then any sans.
constexpr char FALLBACK_FAMILY[] = "DejaVu Sans";
constexpr char LAST_FAMILY[] = "sans-serif";
// The face the device uses when none is named.
constexpr char DEFAULT_FAMILY[] = "Tahoma";
constexpr int DEFAULT_EM = 12;
constexpr int MAX_CELL = 2048;
// Stem width of a bold 'l', in em. A bold face whose stems are thinner than BOLD_STEM_MIN (Wine's
// Tahoma Bold has the regular outlines with bold advances) is thickened to BOLD_STEM.
constexpr double BOLD_STEM = 0.17;
constexpr double BOLD_STEM_MIN = 0.13;

// Faces whose files are known: found without starting fontconfig, which reads its whole
// configuration first (tens of milliseconds). A slanted face is left to fontconfig, which decides
// how it is made.
struct KnownFace {
    const char* family;
    const char* regularFile;
    const char* boldFile;
};
constexpr KnownFace KNOWN_FACES[] = {
    {"Tahoma", "tahoma.ttf", "tahomabd.ttf"},
};

FT_Library library;
bool libraryReady;
bool libraryFailed;
bool fontconfigReady;
bool fontconfigFailed;
uint64_t renderCount;

using FaceKey = std::tuple<std::string, int, long, bool, bool, bool>;
std::map<FaceKey, std::weak_ptr<FontFace>> faces;
std::set<std::string> reportedMissing;

bool StartLibraries() {
    if (libraryReady) return true;
    if (libraryFailed) return false;
    if (FT_Init_FreeType(&library) != 0) {
        libraryFailed = true;
        std::fprintf(stderr, "tarvel: fonts unavailable (FreeType did not start)\n");
        return false;
    }
    libraryReady = true;
    return true;
}

bool StartFontconfig() {
    if (fontconfigReady) return true;
    if (fontconfigFailed) return false;
    if (!FcInit()) {
        fontconfigFailed = true;
        std::fprintf(stderr, "tarvel: fonts unavailable (fontconfig did not start)\n");
        return false;
    }
    FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(WINE_FONT_FOLDER));
    fontconfigReady = true;
    return true;
}

struct Match {
    std::string file;
    int index = 0;
    int slant = FC_SLANT_ROMAN;
    const char* knownFamily = nullptr;  // found in KNOWN_FACES: the family the file must hold
};

bool FindKnownFont(const std::string& family, bool bold, bool italic, Match* match) {
    if (italic) return false;
    for (const KnownFace& known : KNOWN_FACES) {
        if (strcasecmp(family.c_str(), known.family) != 0) continue;
        std::string file = std::string(WINE_FONT_FOLDER) + "/" + (bold ? known.boldFile : known.regularFile);
        if (access(file.c_str(), R_OK) != 0) return false;
        match->file = std::move(file);
        match->index = 0;
        match->slant = FC_SLANT_ROMAN;
        match->knownFamily = known.family;
        return true;
    }
    return false;
}

// The best scalable font of the family; false when fontconfig offers another family instead
// (unless any family will do).
bool MatchFamily(const std::string& family, bool bold, bool italic, bool anyFamily, Match* match) {
    if (!StartFontconfig()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    bool ok = anyFamily;
    FcChar8* name = nullptr;
    for (int i = 0; !ok && FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        ok = FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    FcChar8* file = nullptr;
    FcBool scalable = FcFalse;
    FcPatternGetBool(found, FC_SCALABLE, 0, &scalable);
    if (ok && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && scalable) {
        match->file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(found, FC_INDEX, 0, &match->index);
        FcPatternGetInteger(found, FC_SLANT, 0, &match->slant);
    } else {
        ok = false;
    }
    FcPatternDestroy(found);
    return ok;
}

bool FindFont(const std::string& family, bool bold, bool italic, Match* match) {
    if (MatchFamily(family, bold, italic, false, match)) return true;
    if (reportedMissing.insert(family).second)
        std::fprintf(stderr, "tarvel: font \"%s\" not found, drawing with %s\n", family.c_str(), FALLBACK_FAMILY);
    return MatchFamily(FALLBACK_FAMILY, bold, italic, false, match) ||
           MatchFamily(LAST_FAMILY, bold, italic, true, match);
}

long Round(double value) { return std::lround(value); }

// The 'gasp' behaviour at a size: whether the font asks for grey levels there. A font without
// the table is anti-aliased at every size.
constexpr unsigned GASP_DOGRAY = 0x0002;
bool GaspGray(FT_Face face, int ppem) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_gasp, 0, nullptr, &length) != 0 || length < 4) return true;
    std::vector<unsigned char> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_gasp, 0, table.data(), &length) != 0) return true;
    size_t ranges = static_cast<size_t>(table[2] << 8 | table[3]);
    for (size_t i = 0; i < ranges && 4 + i * 4 + 3 < length; ++i) {
        const unsigned char* range = &table[4 + i * 4];
        if (ppem <= (range[0] << 8 | range[1])) return ((range[2] << 8 | range[3]) & GASP_DOGRAY) != 0;
    }
    return true;
}

bool HasStrike(FT_Face face, int ppem) {
    for (int i = 0; FT_HAS_FIXED_SIZES(face) && i < face->num_fixed_sizes; ++i)
        if (face->available_sizes[i].y_ppem == static_cast<FT_Pos>(ppem) * 64) return true;
    return false;
}

// Sizes the face and fills the cell metrics; false when the font cannot be sized. As on the
// device, the em is a whole number of pixels: for a positive LOGFONTW height the one nearest the
// cell's share, less a pixel while its rounded win ascent and descent overfill the cell, so the
// cell may come out a pixel shorter than asked.
bool SizeFace(FontFace* font, FT_Face face, LONG height) {
    TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    double units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    double winAscent = os2 ? os2->usWinAscent : face->ascender;
    double winDescent = os2 ? os2->usWinDescent : -face->descender;
    if (winAscent + winDescent <= 0) {
        winAscent = units * 0.8;
        winDescent = units * 0.2;
    }
    double cellUnits = winAscent + winDescent;
    if (height == 0) height = -DEFAULT_EM;
    auto ascentAt = [&](long em) { return static_cast<int>(Round(em * winAscent / units)); };
    auto descentAt = [&](long em) { return static_cast<int>(Round(em * winDescent / units)); };
    long em;
    if (height > 0) {
        if (height > MAX_CELL) height = MAX_CELL;
        em = std::max(1L, Round(height * units / cellUnits));
        while (em > 1 && ascentAt(em) + descentAt(em) > height) --em;
    } else {
        em = height < -MAX_CELL ? MAX_CELL : -static_cast<long>(height);
    }
    font->ascent = ascentAt(em);
    font->descent = descentAt(em);
    font->height = font->ascent + font->descent;
    font->emPixels = static_cast<int>(em);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return false;
    font->strike = HasStrike(face, font->emPixels);
    font->gray = !font->mono && GaspGray(face, font->emPixels);
    double scale = em / units;
    if (font->emboldenStrength > 0) {
        FT_Pos strength = 0;
        if (FT_Load_Char(face, 'l', FT_LOAD_NO_SCALE) == 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            double stem = (box.xMax - box.xMin) / units;
            if (stem < BOLD_STEM_MIN) strength = static_cast<FT_Pos>(Round((BOLD_STEM - stem) * em * 64));
        }
        font->emboldenStrength = strength;
        font->emboldenAdvance = !os2 || os2->usWeightClass < FW_SEMIBOLD;
    }
    font->internalLeading = font->height - font->emPixels;
    if (hhea) {
        double gap = hhea->Line_Gap - (cellUnits - (hhea->Ascender - hhea->Descender));
        font->externalLeading = gap > 0 ? static_cast<int>(Round(gap * scale)) : 0;
    }
    font->aveCharWidth = os2 && os2->xAvgCharWidth > 0 ? static_cast<int>(Round(os2->xAvgCharWidth * scale))
                                                        : font->emPixels / 2;
    font->maxCharWidth = static_cast<int>(Round((face->bbox.xMax - face->bbox.xMin) * scale));
    return true;
}

// The platform's grey levels: seventeen, of which the faintest shows nothing.
uint8_t GrayLevel(unsigned char coverage) {
    int level = coverage * (TEXT_LEVELS + 1) / 256;
    return static_cast<uint8_t>(level < 2 ? 0 : level);
}

void RenderIndex(FontFace* font, FT_UInt index, Glyph* glyph) {
    *glyph = Glyph{};
    FT_Face face = static_cast<FT_Face>(font->face);
    if (FT_Load_Glyph(face, index, FontLoadFlags(font)) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (font->emboldenStrength > 0) {
            FT_Outline_EmboldenXY(&slot->outline, font->emboldenStrength, font->emboldenStrength / 2);
            FT_Outline_Translate(&slot->outline, 0, font->emboldenStrength / 4);
            if (font->emboldenAdvance) advance += font->emboldenStrength;
        }
        if (font->oblique) FT_GlyphSlot_Oblique(slot);
    }
    glyph->advance = static_cast<int>((advance + 32) >> 6);
    ++renderCount;
    if (FT_Render_Glyph(slot, font->gray ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->width = static_cast<int>(bitmap.width);
    glyph->rows = static_cast<int>(bitmap.rows);
    glyph->coverage.resize(static_cast<size_t>(glyph->width) * glyph->rows);
    for (int y = 0; y < glyph->rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = &glyph->coverage[static_cast<size_t>(y) * glyph->width];
        for (int x = 0; x < glyph->width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? TEXT_LEVELS : 0;
            else
                out[x] = GrayLevel(row[x]);
        }
    }
}

void Render(FontFace* font, uint32_t codePoint, Glyph* glyph) {
    if (codePoint < 0x20) {  // control characters take no room
        *glyph = Glyph{};
        return;
    }
    FT_UInt index = FT_Get_Char_Index(static_cast<FT_Face>(font->face), codePoint);
    RenderIndex(font, index, glyph);
    glyph->missing = index == 0;
}

// Every font fontconfig knows, the best for sans-serif text of that weight first.
FcFontSet* fallbackOrder[2];
using FallbackKey = std::tuple<std::string, int, int, bool, bool>;
std::map<FallbackKey, std::unique_ptr<FontFace>> fallbackFaces;

FcFontSet* FallbackOrder(bool bold) {
    if (fallbackOrder[bold] != nullptr || !StartFontconfig()) return fallbackOrder[bold];
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(LAST_FAMILY));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    fallbackOrder[bold] = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    return fallbackOrder[bold];
}

// A fallback font at the face's em, on the face's baseline and cell.
FontFace* OpenFallback(const FontFace* font, const char* file, int index) {
    bool bold = font->weight >= FW_SEMIBOLD;
    FallbackKey key{file, index, font->emPixels, font->mono, bold};
    std::unique_ptr<FontFace>& slot = fallbackFaces[key];
    if (slot) return slot.get();
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, index, &face) != 0) return nullptr;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font->emPixels)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto fallback = std::unique_ptr<FontFace>(new FontFace());
    fallback->face = face;
    fallback->mono = font->mono;
    fallback->strike = HasStrike(face, font->emPixels);
    fallback->gray = !font->mono && GaspGray(face, font->emPixels);
    fallback->oblique = font->oblique;
    fallback->emPixels = font->emPixels;
    fallback->ascent = font->ascent;
    fallback->descent = font->descent;
    fallback->height = font->height;
    fallback->weight = font->weight;
    slot = std::move(fallback);
    return slot.get();
}

}  // namespace

FontFace::~FontFace() {
    std::lock_guard<std::recursive_mutex> guard(fontLock);
    if (shaper) HostShaping()->font_destroy(static_cast<hb_font_t*>(shaper));
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
}

int FontLoadFlags(const FontFace* font) {
    // The font's own bitmaps where it has them at this size (a glyph they lack comes as an
    // outline); otherwise the outline grid-fitted for one-bit or for grey drawing.
    if (font->strike && !font->oblique) return FT_LOAD_TARGET_MONO;
    return (font->gray ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO) | FT_LOAD_NO_BITMAP;
}

std::shared_ptr<FontFace> RealizeFont(const LOGFONTW& log) {
    std::lock_guard<std::recursive_mutex> guard(fontLock);
    if (!StartLibraries()) return nullptr;
    size_t length = 0;
    while (length < LF_FACESIZE && log.lfFaceName[length]) ++length;
    std::string family = length ? HostToUtf8(log.lfFaceName, length) : DEFAULT_FAMILY;
    bool bold = log.lfWeight >= FW_SEMIBOLD;
    bool italic = log.lfItalic != 0;
    bool mono = log.lfQuality == NONANTIALIASED_QUALITY;

    Match match;
    FT_Face face = nullptr;
    if (FindKnownFont(family, bold, italic, &match)) {
        FaceKey key{match.file, match.index, static_cast<long>(log.lfHeight), mono, bold, false};
        if (auto existing = faces[key].lock()) return existing;
        // A file of that name holding another face leaves the choice to fontconfig.
        if (FT_New_Face(library, match.file.c_str(), match.index, &face) == 0 &&
            (face->family_name == nullptr || strcasecmp(face->family_name, match.knownFamily) != 0)) {
            FT_Done_Face(face);
            face = nullptr;
        }
    }
    if (face == nullptr) {
        match = Match{};
        if (!FindFont(family, bold, italic, &match)) return nullptr;
    }
    bool oblique = italic && match.slant == FC_SLANT_ROMAN;
    FaceKey key{match.file, match.index, static_cast<long>(log.lfHeight), mono, bold, oblique};
    if (auto existing = faces[key].lock()) {
        if (face) FT_Done_Face(face);
        return existing;
    }

    if (face == nullptr && FT_New_Face(library, match.file.c_str(), match.index, &face) != 0) return nullptr;
    auto font = std::make_shared<FontFace>();
    font->face = face;
    font->mono = mono;
    font->emboldenStrength = bold ? 1 : 0;  // sized in SizeFace from the face's own stems
    font->oblique = oblique;
    font->weight = bold ? FW_BOLD : FW_NORMAL;
    if (log.lfWeight > 0) font->weight = log.lfWeight;
    if (!SizeFace(font.get(), face, log.lfHeight)) return nullptr;
    faces[key] = font;
    return font;
}

const Glyph& FontGlyph(FontFace* font, uint32_t codePoint) {
    if (codePoint < 256) {
        if (!font->rendered[codePoint]) {
            Render(font, codePoint, &font->latin[codePoint]);
            font->rendered[codePoint] = true;
        }
        return font->latin[codePoint];
    }
    auto found = font->others.find(codePoint);
    if (found != font->others.end()) return found->second;
    Glyph& glyph = font->others[codePoint];
    Render(font, codePoint, &glyph);
    return glyph;
}

const Glyph& FontGlyphIndex(FontFace* font, uint32_t index) {
    auto found = font->byIndex.find(index);
    if (found != font->byIndex.end()) return found->second;
    Glyph& glyph = font->byIndex[index];
    RenderIndex(font, index, &glyph);
    return glyph;
}

bool FontHasCode(FontFace* font, uint32_t codePoint) {
    return FT_Get_Char_Index(static_cast<FT_Face>(font->face), codePoint) != 0;
}

namespace {

// The first font of the fallback order that has every one of the code points.
FontFace* FirstFallbackWithAll(FontFace* font, const uint32_t* codePoints, size_t count) {
    bool bold = font->weight >= FW_SEMIBOLD;
    FcFontSet* order = FallbackOrder(bold);
    for (int i = 0; order != nullptr && i < order->nfont; ++i) {
        FcPattern* candidate = order->fonts[i];
        FcCharSet* characters = nullptr;
        FcBool scalable = FcFalse, color = FcFalse;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &characters) != FcResultMatch) continue;
        bool all = true;
        for (size_t k = 0; all && k < count; ++k) all = FcCharSetHasChar(characters, codePoints[k]);
        if (!all) continue;
        FcPatternGetBool(candidate, FC_SCALABLE, 0, &scalable);
        FcPatternGetBool(candidate, FC_COLOR, 0, &color);  // colour bitmaps are not drawn as coverage
        if (!scalable || color || FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
        FontFace* face = OpenFallback(font, reinterpret_cast<const char*>(file), index);
        for (size_t k = 0; face != nullptr && k < count; ++k)
            if (!FontHasCode(face, codePoints[k])) face = nullptr;
        if (face != nullptr) return face;
    }
    return nullptr;
}

}  // namespace

FontFace* FallbackFace(FontFace* font, uint32_t codePoint) {
    auto known = font->fallbacks.find(codePoint);
    if (known != font->fallbacks.end()) return known->second;
    FontFace* chosen = FirstFallbackWithAll(font, &codePoint, 1);
    font->fallbacks[codePoint] = chosen;
    return chosen;
}

FontFace* FallbackFaceForAll(FontFace* font, const std::vector<uint32_t>& codePoints) {
    auto known = font->runFallbacks.find(codePoints);
    if (known != font->runFallbacks.end()) return known->second;
    FontFace* chosen = FirstFallbackWithAll(font, codePoints.data(), codePoints.size());
    font->runFallbacks[codePoints] = chosen;
    return chosen;
}

uint64_t FontRenderCount() {
    std::lock_guard<std::recursive_mutex> guard(fontLock);
    return renderCount;
}
