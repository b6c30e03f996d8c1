// The calls of HarfBuzz and FriBidi, loaded with dlopen when the first line that needs shaping is
// drawn: most screens are simple Latin, and these libraries (with the GLib and Graphite that
// HarfBuzz brings) would otherwise be mapped by every start. Typed from their own headers.
#pragma once
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

struct ShapingApi {
    decltype(&hb_ft_font_create_referenced) ft_font_create_referenced;
    decltype(&hb_ft_font_set_load_flags) ft_font_set_load_flags;
    decltype(&hb_font_destroy) font_destroy;
    decltype(&hb_unicode_funcs_get_default) unicode_funcs_get_default;
    decltype(&hb_unicode_general_category) unicode_general_category;
    decltype(&hb_unicode_script) unicode_script;
    decltype(&hb_unicode_compose) unicode_compose;
    decltype(&hb_buffer_create) buffer_create;
    decltype(&hb_buffer_clear_contents) buffer_clear_contents;
    decltype(&hb_buffer_add_utf32) buffer_add_utf32;
    decltype(&hb_buffer_set_direction) buffer_set_direction;
    decltype(&hb_buffer_set_script) buffer_set_script;
    decltype(&hb_buffer_set_language) buffer_set_language;
    decltype(&hb_buffer_set_flags) buffer_set_flags;
    decltype(&hb_buffer_get_glyph_infos) buffer_get_glyph_infos;
    decltype(&hb_buffer_get_glyph_positions) buffer_get_glyph_positions;
    decltype(&hb_language_get_default) language_get_default;
    decltype(&hb_shape) shape;
    decltype(&fribidi_get_bidi_types) get_bidi_types;
    decltype(&fribidi_get_bracket_types) get_bracket_types;
    decltype(&fribidi_get_par_embedding_levels_ex) get_par_embedding_levels_ex;
};

// The loaded libraries' calls, or nullptr where either is not installed. Loaded once per process.
const ShapingApi* HostShaping();
