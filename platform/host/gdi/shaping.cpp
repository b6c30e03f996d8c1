// Shaping with HarfBuzz, the bidirectional order with FriBidi, and a font for each character
// from the face or its fallbacks: a line is cut into items of one level, one font and one script,
// each shaped on its own, and the items put in visual order.
#include "platform/host/gdi/shaping.h"

#include <algorithm>

#include "platform/host/gdi/shaping_library.h"

namespace {

// Set once, at the first line shaped.
const ShapingApi* shaping = nullptr;

struct Item {
    size_t start, length;
    FriBidiLevel level;
    FontFace* face;
    hb_script_t script;
};

hb_font_t* ShaperOf(FontFace* face) {
    if (!face->shaper) {
        hb_font_t* font = shaping->ft_font_create_referenced(static_cast<FT_Face>(face->face));
        shaping->ft_font_set_load_flags(font, FontLoadFlags(face));
        face->shaper = font;
    }
    return static_cast<hb_font_t*>(face->shaper);
}

// Characters that show nothing of their own: they stay with the font of what precedes them.
bool Ignorable(uint32_t code) {
    return code < 0x20 || code == 0x034F || code == 0x061C || (code >= 0x180B && code <= 0x180F) ||
           (code >= 0x200B && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) ||
           (code >= 0xFE00 && code <= 0xFE0F) || code == 0xFEFF || (code >= 0xE0000 && code <= 0xE0FFF);
}

bool IsMark(hb_unicode_funcs_t* unicode, uint32_t code) {
    hb_unicode_general_category_t category = shaping->unicode_general_category(unicode, code);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

bool IsWritten(hb_script_t script) {
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

// A run of letters of one script whose fonts differ takes one font that has them all, when one
// does: the face's own letters among them would else stand out beside the fallback's (a Greek word
// of which the face has only pi). Its marks follow where that font has them too.
void OneFacePerRun(FontFace* face, hb_unicode_funcs_t* unicode, const uint32_t* codes, size_t count,
                   std::vector<FontFace*>* faces) {
    for (size_t start = 0; start < count;) {
        hb_script_t script = shaping->unicode_script(unicode, codes[start]);
        if (!IsWritten(script)) {
            ++start;
            continue;
        }
        size_t end = start + 1;
        std::vector<uint32_t> letters{codes[start]};
        bool mixed = false;
        for (; end < count; ++end) {
            hb_script_t next = shaping->unicode_script(unicode, codes[end]);
            if (Ignorable(codes[end]) || IsMark(unicode, codes[end])) continue;
            if (next != script) break;
            letters.push_back(codes[end]);
            mixed = mixed || (*faces)[end] != (*faces)[start];
        }
        if (mixed) {
            std::sort(letters.begin(), letters.end());
            letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
            // A font the run already uses comes first, then the fallbacks in their order.
            FontFace* chosen = nullptr;
            for (size_t i = start; chosen == nullptr && i < end; ++i) {
                FontFace* candidate = (*faces)[i];
                bool all = true;
                for (size_t k = 0; all && k < letters.size(); ++k) all = FontHasCode(candidate, letters[k]);
                if (all) chosen = candidate;
            }
            if (chosen == nullptr) chosen = FallbackFaceForAll(face, letters);
            for (size_t i = start; chosen != nullptr && i < end; ++i) {
                bool letter = !Ignorable(codes[i]) && !IsMark(unicode, codes[i]);
                if (letter || Ignorable(codes[i]) || FontHasCode(chosen, codes[i])) (*faces)[i] = chosen;
            }
        }
        start = end;
    }
}

// The font of each code point: the face when it has the character, else the first fallback that
// has it. A mark stays on its base's font when that font has it or the two composed.
void ChooseFaces(FontFace* face, hb_unicode_funcs_t* unicode, const uint32_t* codes, size_t count,
                 std::vector<FontFace*>* faces) {
    faces->assign(count, face);
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = codes[i];
        FontFace* previous = i > 0 ? (*faces)[i - 1] : face;
        if (Ignorable(code)) {
            (*faces)[i] = previous;
            continue;
        }
        if (i > 0 && IsMark(unicode, code)) {
            hb_codepoint_t composed = 0;
            if (FontHasCode(previous, code) ||
                (shaping->unicode_compose(unicode, codes[i - 1], code, &composed) && FontHasCode(previous, composed))) {
                (*faces)[i] = previous;
                continue;
            }
        }
        if (FontHasCode(face, code)) continue;
        FontFace* fallback = FallbackFace(face, code);
        (*faces)[i] = fallback ? fallback : face;
    }
    OneFacePerRun(face, unicode, codes, count, faces);
}

// The script of each code point; common and inherited characters take their neighbours'.
void ChooseScripts(hb_unicode_funcs_t* unicode, const uint32_t* codes, size_t count, std::vector<hb_script_t>* scripts) {
    scripts->assign(count, HB_SCRIPT_COMMON);
    hb_script_t last = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < count; ++i) {
        hb_script_t script = shaping->unicode_script(unicode, codes[i]);
        if (!IsWritten(script)) script = last;
        (*scripts)[i] = last = script;
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (size_t i = count; i-- > 0;) {
        if ((*scripts)[i] == HB_SCRIPT_COMMON) (*scripts)[i] = next;
        else next = (*scripts)[i];
    }
}

void BidiLevels(const uint32_t* codes, size_t count, std::vector<FriBidiLevel>* levels) {
    levels->assign(count, 0);
    std::vector<FriBidiCharType> types(count);
    std::vector<FriBidiBracketType> brackets(count);
    const FriBidiChar* text = reinterpret_cast<const FriBidiChar*>(codes);
    shaping->get_bidi_types(text, static_cast<FriBidiStrIndex>(count), types.data());
    bool rightToLeft = false;
    for (FriBidiCharType type : types)
        rightToLeft = rightToLeft || FRIBIDI_IS_RTL(type) || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type);
    if (!rightToLeft) return;  // nothing to reorder
    shaping->get_bracket_types(text, static_cast<FriBidiStrIndex>(count), types.data(), brackets.data());
    // The paragraph takes the direction of its first strong character, left to right without one,
    // so that a name that begins in Arabic or Hebrew reads from the right.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (shaping->get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(count), &direction,
                                            levels->data()) == 0)
        levels->assign(count, 0);
}

// Reverses every longest sequence of items at a level or above, from the highest level down to
// the lowest odd one.
void VisualOrder(std::vector<Item>* items) {
    // Ints: a level is a signed char, which cannot hold "above every level".
    int highest = 0, lowestOdd = 256;
    for (const Item& item : *items) {
        highest = std::max<int>(highest, item.level);
        if (item.level & 1) lowestOdd = std::min<int>(lowestOdd, item.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < items->size();) {
            if ((*items)[i].level < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < items->size() && (*items)[end].level >= level) ++end;
            std::reverse(items->begin() + static_cast<ptrdiff_t>(i), items->begin() + static_cast<ptrdiff_t>(end));
            i = end;
        }
    }
}

}  // namespace

bool ShapeText(FontFace* face, const uint32_t* codes, size_t count, std::vector<PlacedGlyph>* glyphs, long long* width) {
    static const bool loaded = (shaping = HostShaping()) != nullptr;
    if (!loaded) return false;
    glyphs->clear();
    *width = 0;
    if (count == 0) return true;
    hb_unicode_funcs_t* unicode = shaping->unicode_funcs_get_default();
    std::vector<FontFace*> faces;
    std::vector<hb_script_t> scripts;
    std::vector<FriBidiLevel> levels;
    ChooseFaces(face, unicode, codes, count, &faces);
    ChooseScripts(unicode, codes, count, &scripts);
    BidiLevels(codes, count, &levels);

    std::vector<Item> items;
    for (size_t i = 0; i < count; ++i) {
        if (!items.empty() && items.back().level == levels[i] && items.back().face == faces[i] &&
            items.back().script == scripts[i]) {
            ++items.back().length;
            continue;
        }
        items.push_back({i, 1, levels[i], faces[i], scripts[i]});
    }
    VisualOrder(&items);

    // Control characters take no room, as on the simple path: shaped as a character that shows nothing.
    std::vector<uint32_t> text(codes, codes + count);
    for (uint32_t& code : text)
        if (code < 0x20) code = 0x200B;
    static hb_buffer_t* buffer = shaping->buffer_create();
    long long pen = 0;  // 26.6
    for (const Item& item : items) {
        shaping->buffer_clear_contents(buffer);
        shaping->buffer_add_utf32(buffer, text.data(), static_cast<int>(count), static_cast<unsigned>(item.start),
                            static_cast<int>(item.length));
        shaping->buffer_set_direction(buffer, (item.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        shaping->buffer_set_script(buffer, item.script);
        shaping->buffer_set_language(buffer, shaping->language_get_default());
        shaping->buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
        shaping->shape(ShaperOf(item.face), buffer, nullptr, 0);
        unsigned length = 0;
        hb_glyph_info_t* info = shaping->buffer_get_glyph_infos(buffer, &length);
        hb_glyph_position_t* position = shaping->buffer_get_glyph_positions(buffer, &length);
        long long embolden = item.face->emboldenAdvance ? item.face->emboldenStrength : 0;
        for (unsigned g = 0; g < length; ++g) {
            glyphs->push_back({item.face, info[g].codepoint, static_cast<int>((pen + position[g].x_offset + 32) >> 6),
                               static_cast<int>((position[g].y_offset + 32) >> 6), info[g].cluster});
            pen += position[g].x_advance + (position[g].x_advance != 0 ? embolden : 0);
        }
    }
    *width = (pen + 32) >> 6;
    return true;
}
