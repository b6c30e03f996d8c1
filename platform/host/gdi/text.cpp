// Text: CreateFontIndirectW, ExtTextOutW, DrawTextW and the measuring calls.
#include <algorithm>
#include <string>
#include <vector>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "platform/host/gdi/font.h"
#include "platform/host/gdi/objects.h"
#include "platform/host/gdi/shaping.h"

namespace {

// A text as code points, with the advance each one takes (from the font, or the caller's dx).
// A text the font cannot draw code point by code point is shaped: its glyphs are then placed.
struct Run {
    std::vector<uint32_t> codes;
    std::vector<int> advances;
    long long width = 0;
    bool shaped = false;
    std::vector<PlacedGlyph> placed;
};

void BuildRun(FontFace* face, const WCHAR* text, size_t count, const INT* dx, Run* run) {
    run->codes.clear();
    run->advances.clear();
    run->width = 0;
    run->shaped = false;
    bool missing = false, beyondLatin = false;
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = text[i];
        int given = dx ? dx[i] : 0;
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
            if (dx) given += dx[i];
        }
        int advance = given;
        if (!dx) {
            const Glyph& glyph = FontGlyph(face, code);
            advance = glyph.advance;
            missing |= glyph.missing;
            beyondLatin |= code >= 0x0300;
        }
        run->codes.push_back(code);
        run->advances.push_back(advance);
        run->width += advance;
    }
    // Positions the caller gave are kept as they are.
    bool complex = missing;
    for (size_t i = 0; beyondLatin && !complex && i < run->codes.size(); ++i) complex = NeedsShaping(run->codes[i]);
    if (complex) run->shaped = ShapeText(face, run->codes.data(), run->codes.size(), &run->placed, &run->width);
}

// How far a grey level takes a pixel from the darker of the two colours toward the brighter,
// in 255ths, per level of the brighter one: the platform's anti-aliasing curve (close to a
// 1/2.3 power), so that light text on dark keeps its edges and dark text on light thins.
constexpr uint8_t LEVEL_TOWARD_BRIGHT[TEXT_LEVELS + 1] = {0,   77,  104, 124, 140, 154, 167, 178, 189,
                                                          199, 208, 217, 225, 233, 240, 248, 255};

inline uint8_t BlendChannel(uint32_t text, uint32_t ground, int level) {
    if (text >= ground) return static_cast<uint8_t>(ground + ((text - ground) * LEVEL_TOWARD_BRIGHT[level] + 127) / 255);
    return static_cast<uint8_t>(text + (ground - text) * LEVEL_TOWARD_BRIGHT[TEXT_LEVELS - level] / 255);
}

// Every blend of one text colour, per channel, level and ground: a run's grey pixels are then
// three look-ups each. The few colours a program draws in stay made; text is drawn under fontLock,
// which guards them.
struct TextBlend {
    uint32_t color;
    bool made;
    uint8_t channel[3][TEXT_LEVELS + 1][256];
};
constexpr int TEXT_BLENDS = 4;
TextBlend textBlends[TEXT_BLENDS];
int nextTextBlend;

const TextBlend& TextBlendOf(uint32_t color) {
    for (const TextBlend& blend : textBlends)
        if (blend.made && blend.color == color) return blend;
    TextBlend& blend = textBlends[nextTextBlend];
    nextTextBlend = (nextTextBlend + 1) % TEXT_BLENDS;
    blend.color = color;
    blend.made = true;
    for (int c = 0; c < 3; ++c) {
        uint32_t text = color >> (16 - 8 * c) & 0xFF;
        for (int level = 0; level <= TEXT_LEVELS; ++level)
            for (uint32_t ground = 0; ground < 256; ++ground) blend.channel[c][level][ground] = BlendChannel(text, ground, level);
    }
    return blend;
}

// A run's colour, its blends made at the first grey pixel (one-bit sizes never need them).
struct TextInk {
    uint32_t color;
    const TextBlend* blend;
};

inline uint32_t BlendTextPixel(TextInk* ink, uint32_t ground, int level) {
    if (!ink->blend) ink->blend = &TextBlendOf(ink->color);
    const TextBlend& blend = *ink->blend;
    return static_cast<uint32_t>(blend.channel[0][level][ground >> 16 & 0xFF]) << 16 |
           static_cast<uint32_t>(blend.channel[1][level][ground >> 8 & 0xFF]) << 8 | blend.channel[2][level][ground & 0xFF];
}

// White text is never darker than its ground, black never lighter: the two usual colours take
// one side of the blend only.
enum class TextShade { ANY, WHITE, BLACK };

#if defined(__SSE2__)
// The weights of a level for one pixel's three colour channels, as 16-bit lanes: toward the text
// where it is the brighter, toward the ground where that is.
constexpr uint64_t LaneWeights(int weight) {
    return static_cast<uint64_t>(weight) | static_cast<uint64_t>(weight) << 16 | static_cast<uint64_t>(weight) << 32;
}
constexpr auto MakeLaneWeights(bool towardText) {
    struct Table {
        uint64_t lanes[TEXT_LEVELS + 1];
    } table{};
    for (int level = 0; level <= TEXT_LEVELS; ++level)
        table.lanes[level] = LaneWeights(LEVEL_TOWARD_BRIGHT[towardText ? level : TEXT_LEVELS - level]);
    return table;
}
constexpr auto TOWARD_TEXT = MakeLaneWeights(true);
constexpr auto TOWARD_GROUND = MakeLaneWeights(false);

// BlendChannel on the eight 16-bit channels of two pixels; x / 255 is (x + 1 + (x >> 8)) >> 8
// for every x that comes here.
inline __m128i DivideBy255(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

template <TextShade shade>
inline __m128i BlendChannels(__m128i text, __m128i ground, __m128i towardText, __m128i towardGround) {
    if constexpr (shade == TextShade::WHITE)
        return _mm_add_epi16(ground, DivideBy255(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(text, ground), towardText),
                                                               _mm_set1_epi16(127))));
    if constexpr (shade == TextShade::BLACK) return DivideBy255(_mm_mullo_epi16(ground, towardGround));
    __m128i lighter = _mm_or_si128(_mm_cmpgt_epi16(text, ground), _mm_cmpeq_epi16(text, ground));
    __m128i low = _mm_min_epi16(text, ground), span = _mm_sub_epi16(_mm_max_epi16(text, ground), low);
    __m128i weight = _mm_or_si128(_mm_and_si128(lighter, towardText), _mm_andnot_si128(lighter, towardGround));
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(span, weight), _mm_and_si128(lighter, _mm_set1_epi16(127)));
    return _mm_add_epi16(low, DivideBy255(x));
}

inline __m128i PairWeights(const uint64_t* lanes, const uint8_t* levels) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lanes[levels[0]])),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lanes[levels[1]])));
}
#endif

template <TextShade shade>
void BlendTextRow(uint32_t* dst, TextInk* ink, const uint8_t* levels, size_t count) {
    const uint32_t color = ink->color;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i text = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(color)), zero);
    const __m128i text2 = _mm_unpacklo_epi64(text, text);
#endif
    for (; i + 4 <= count; i += 4) {  // most of a glyph's box is empty or solid
        uint32_t four;
        __builtin_memcpy(&four, levels + i, 4);
        if (four == 0) continue;
        if (four == TEXT_LEVELS * 0x01010101u) {
            dst[i] = dst[i + 1] = dst[i + 2] = dst[i + 3] = color;
            continue;
        }
#if defined(__SSE2__)
        __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i low = BlendChannels<shade>(text2, _mm_unpacklo_epi8(old, zero), PairWeights(TOWARD_TEXT.lanes, levels + i),
                                    PairWeights(TOWARD_GROUND.lanes, levels + i));
        __m128i high = BlendChannels<shade>(text2, _mm_unpackhi_epi8(old, zero), PairWeights(TOWARD_TEXT.lanes, levels + i + 2),
                                     PairWeights(TOWARD_GROUND.lanes, levels + i + 2));
        // A pixel without ink stays exactly as it was.
        __m128i none = _mm_cmpeq_epi32(
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero), zero);
        __m128i mixed = _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(0xFFFFFF));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_and_si128(none, old), _mm_andnot_si128(none, mixed)));
#else
        for (size_t j = i; j < i + 4; ++j) {
            if (levels[j] == TEXT_LEVELS) dst[j] = color;
            else if (levels[j]) dst[j] = BlendTextPixel(ink, dst[j], levels[j]);
        }
#endif
    }
    for (; i < count; ++i) {
        if (levels[i] == TEXT_LEVELS) dst[i] = color;
        else if (levels[i]) dst[i] = BlendTextPixel(ink, dst[i], levels[i]);
    }
}

void BlendTextRow(uint32_t* dst, TextInk* ink, const uint8_t* levels, size_t count) {
#if defined(__SSE2__)
    if ((ink->color & 0xFFFFFF) == 0xFFFFFF) return BlendTextRow<TextShade::WHITE>(dst, ink, levels, count);
    if ((ink->color & 0xFFFFFF) == 0) return BlendTextRow<TextShade::BLACK>(dst, ink, levels, count);
    BlendTextRow<TextShade::ANY>(dst, ink, levels, count);
#else
    BlendTextRow<TextShade::ANY>(dst, ink, levels, count);
#endif
}

void DrawGlyph(HostSurface* surface, const RECT& clip, const Glyph& glyph, long long penX, long long baseline,
               TextInk* ink) {
    long long left = penX + glyph.left, top = baseline - glyph.top;
    long long x0 = std::max<long long>(left, clip.left), x1 = std::min<long long>(left + glyph.width, clip.right);
    long long y0 = std::max<long long>(top, clip.top), y1 = std::min<long long>(top + glyph.rows, clip.bottom);
    if (x1 <= x0) return;  // wholly beside the clip: x0 - left would index past the glyph's rows
    for (long long y = y0; y < y1; ++y) {
        const uint8_t* cover = &glyph.coverage[static_cast<size_t>((y - top) * glyph.width + (x0 - left))];
        BlendTextRow(surface->pixels + y * surface->pitch + x0, ink, cover, static_cast<size_t>(x1 - x0));
    }
}

// Draws the run with its cell's top-left at (left, top), inside clip; an opaque background
// fills the cell first.
void DrawRun(GdiDc* dc, FontFace* face, const Run& run, long long left, long long top, const RECT& clip) {
    HostSurface* surface = GdiSurface(dc);
    if (dc->bkMode == OPAQUE) {
        RECT cell = IntersectRects(clip, ClampedRect(left, top, left + run.width, top + face->height));
        if (!RectEmpty(cell)) GdiFillPixels(surface, cell, PixelOfColor(dc->bkColor));
    }
    if (RectEmpty(clip) || top >= clip.bottom || top + face->height + face->emPixels < clip.top) return;
    TextInk ink{PixelOfColor(dc->textColor), nullptr};
    long long pen = left, baseline = top + face->ascent;
    if (run.shaped) {
        for (const PlacedGlyph& placed : run.placed) {
            if (left + placed.x >= clip.right + face->emPixels * 2) continue;
            const Glyph& glyph = FontGlyphIndex(placed.face, placed.index);
            if (!glyph.coverage.empty()) DrawGlyph(surface, clip, glyph, left + placed.x, baseline - placed.y, &ink);
        }
        return;
    }
    for (size_t i = 0; i < run.codes.size(); ++i) {
        if (pen >= clip.right + face->emPixels * 2) break;  // nothing further can show
        const Glyph& glyph = FontGlyph(face, run.codes[i]);
        if (!glyph.coverage.empty()) DrawGlyph(surface, clip, glyph, pen, baseline, &ink);
        pen += run.advances[i];
    }
}

size_t LengthOf(const WCHAR* text, int count) {
    if (!text) return 0;
    if (count >= 0) return static_cast<size_t>(count);
    size_t length = 0;
    while (text[length]) ++length;
    return length;
}

// Without DT_NOPREFIX, "&&" shows one '&' and a single '&' shows nothing (it would underline
// the next character).
std::u16string StripPrefixes(const WCHAR* text, size_t length) {
    std::u16string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == u'&') {
            if (i + 1 < length && text[i + 1] == u'&') {
                out.push_back(u'&');
                ++i;
            }
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::u16string> SplitLines(const std::u16string& text, bool singleLine) {
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        WCHAR c = text[i];
        if (!singleLine && (c == u'\r' || c == u'\n')) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            lines.emplace_back();
            continue;
        }
        lines.back().push_back(c);
    }
    return lines;
}

long long WidthOf(FontFace* face, const std::u16string& text) {
    Run run;
    BuildRun(face, text.data(), text.size(), nullptr, &run);
    return run.width;
}

// DT_WORDBREAK: a line wider than the rectangle breaks after its last space that fits; a word
// wider than the whole rectangle stays on a line of its own.
std::vector<std::u16string> WrapLines(FontFace* face, const std::vector<std::u16string>& lines, long long width) {
    std::vector<std::u16string> out;
    for (const std::u16string& line : lines) {
        size_t start = 0;
        while (true) {
            std::u16string rest = line.substr(start);
            if (WidthOf(face, rest) <= width) {
                out.push_back(rest);
                break;
            }
            size_t cut = std::u16string::npos;
            for (size_t i = rest.find(u' '); i != std::u16string::npos; i = rest.find(u' ', i + 1)) {
                if (WidthOf(face, rest.substr(0, i)) > width) break;
                cut = i;
            }
            if (cut == std::u16string::npos) cut = rest.find(u' ');
            if (cut == std::u16string::npos) {
                out.push_back(rest);
                break;
            }
            out.push_back(rest.substr(0, cut));
            start += cut + 1;
            while (start < line.size() && line[start] == u' ') ++start;
            if (start >= line.size()) break;
        }
    }
    return out;
}

// DT_END_ELLIPSIS: a line wider than the rectangle is cut so that "..." fits after it.
void EndWithEllipsis(FontFace* face, std::u16string* line, long long width) {
    if (WidthOf(face, *line) <= width) return;
    std::u16string cut = *line;
    while (!cut.empty() && WidthOf(face, cut + u"...") > width) {
        cut.pop_back();
        if (!cut.empty() && cut.back() >= 0xD800 && cut.back() < 0xDC00) cut.pop_back();
    }
    *line = cut + u"...";
}

}  // namespace

FontFace* GdiDcFace(GdiDc* dc) {
    GdiFont* font = GdiFindOf<GdiFont>(dc->font);
    if (!font) return nullptr;
    if (!font->face) font->face = RealizeFont(font->log);
    return font->face.get();
}

HFONT CreateFontIndirectW(const LOGFONTW* log) {
    if (!log) return nullptr;
    std::shared_ptr<FontFace> face = RealizeFont(*log);
    if (!face) return nullptr;
    auto object = std::make_unique<GdiObject>();
    object->body = GdiFont{*log, std::move(face)};
    return static_cast<HFONT>(GdiAdd(std::move(object)));
}

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
    GdiDc* dc = GdiFindDc(handle);
    HostSurface* surface = GdiSurface(dc);
    if (!surface) return FALSE;
    if (count > 0 && !text) return FALSE;
    RECT clip = GdiClip(dc);
    if ((options & ETO_OPAQUE) && rect) {
        RECT fill = IntersectRects(clip, *rect);
        if (!RectEmpty(fill)) GdiFillPixels(surface, fill, PixelOfColor(dc->bkColor));
    }
    if (count == 0) return TRUE;
    if ((options & ETO_CLIPPED) && rect) clip = IntersectRects(clip, *rect);

    std::lock_guard<std::recursive_mutex> guard(fontLock);
    FontFace* face = GdiDcFace(dc);
    if (!face) return FALSE;
    thread_local Run run;
    BuildRun(face, text, count, dx, &run);
    long long left = x, top = y;
    UINT align = dc->textAlign;
    if ((align & TA_CENTER) == TA_CENTER)
        left -= run.width / 2;
    else if (align & TA_RIGHT)
        left -= run.width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= face->ascent;
    else if (align & TA_BOTTOM)
        top -= face->height;
    DrawRun(dc, face, run, left, top, clip);
    return TRUE;
}

int DrawTextW(HDC handle, LPCWSTR text, int count, LPRECT rect, UINT format) {
    GdiDc* dc = GdiFindDc(handle);
    HostSurface* surface = GdiSurface(dc);
    if (!surface || !rect || (!text && count != 0)) return 0;
    size_t length = LengthOf(text, count);
    std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(text, length) : StripPrefixes(text, length);
    std::vector<std::u16string> lines = SplitLines(shown, (format & DT_SINGLELINE) != 0);

    std::lock_guard<std::recursive_mutex> guard(fontLock);
    FontFace* face = GdiDcFace(dc);
    if (!face) return 0;
    long long rectWidth = static_cast<long long>(rect->right) - rect->left;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) lines = WrapLines(face, lines, rectWidth);
    if (format & DT_END_ELLIPSIS)
        for (std::u16string& line : lines) EndWithEllipsis(face, &line, rectWidth);
    std::vector<Run> runs(lines.size());
    long long widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        BuildRun(face, lines[i].data(), lines[i].size(), nullptr, &runs[i]);
        widest = std::max(widest, runs[i].width);
    }
    long long blockHeight = static_cast<long long>(face->height) * static_cast<long long>(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = static_cast<LONG>(rect->left + widest);
        rect->bottom = static_cast<LONG>(rect->top + blockHeight);
        return static_cast<int>(blockHeight);
    }

    // As on the platform, DT_BOTTOM and DT_VCENTER place only single-line text; otherwise the
    // text starts at the top of the rectangle.
    const bool placed = (format & DT_SINGLELINE) != 0;
    long long top = rect->top;
    if (placed && (format & DT_BOTTOM))
        top = rect->bottom - blockHeight;
    else if (placed && (format & DT_VCENTER))
        top = rect->top + (static_cast<long long>(rect->bottom) - rect->top) / 2 - blockHeight / 2;
    RECT clip = GdiClip(dc);
    if (!(format & DT_NOCLIP)) clip = IntersectRects(clip, *rect);
    for (size_t i = 0; i < runs.size(); ++i) {
        long long left = rect->left;
        if (format & DT_CENTER)
            left = rect->left + (static_cast<long long>(rect->right) - rect->left - runs[i].width) / 2;
        else if (format & DT_RIGHT)
            left = rect->right - runs[i].width;
        DrawRun(dc, face, runs[i], left, top + static_cast<long long>(i) * face->height, clip);
    }
    if (placed && (format & (DT_VCENTER | DT_BOTTOM))) return static_cast<int>(top - rect->top + blockHeight);
    return static_cast<int>(blockHeight);
}

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, int count, LPSIZE size) {
    GdiDc* dc = GdiFindDc(handle);
    if (!dc || !size || count < 0 || (count > 0 && !text)) return FALSE;
    std::lock_guard<std::recursive_mutex> guard(fontLock);
    FontFace* face = GdiDcFace(dc);
    if (!face) return FALSE;
    Run run;
    BuildRun(face, text, static_cast<size_t>(count), nullptr, &run);
    size->cx = static_cast<LONG>(run.width);
    size->cy = face->height;
    return TRUE;
}

BOOL GetTextMetricsW(HDC handle, LPTEXTMETRICW metrics) {
    GdiDc* dc = GdiFindDc(handle);
    if (!dc || !metrics) return FALSE;
    std::lock_guard<std::recursive_mutex> guard(fontLock);
    FontFace* face = GdiDcFace(dc);
    if (!face) return FALSE;
    GdiFont* font = GdiFindOf<GdiFont>(dc->font);
    TEXTMETRICW tm{};
    tm.tmHeight = face->height;
    tm.tmAscent = face->ascent;
    tm.tmDescent = face->descent;
    tm.tmInternalLeading = face->internalLeading;
    tm.tmExternalLeading = face->externalLeading;
    tm.tmAveCharWidth = face->aveCharWidth;
    tm.tmMaxCharWidth = face->maxCharWidth;
    tm.tmWeight = face->weight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = font && font->log.lfItalic ? 255 : 0;
    tm.tmPitchAndFamily = 0x01 | 0x02 | 0x04 | 0x20;  // variable pitch, vector, TrueType, swiss
    tm.tmCharSet = font ? font->log.lfCharSet : DEFAULT_CHARSET;
    *metrics = tm;
    return TRUE;
}
