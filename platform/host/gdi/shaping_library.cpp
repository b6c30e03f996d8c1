/*
 * Opens the two shaping libraries at run time and fills one process-wide table with their entry
 * points. HostShaping is the way in: its first call runs Load, and later calls reuse that result,
 * whether success or failure. Callers get the whole table or nullptr, so one null check covers
 * every pointer in it.
 */
#include "platform/host/gdi/shaping_library.h"

#include <dlfcn.h>

#include "platform/host/internal/library_call.h"

namespace {

bool Load(ShapingApi* api) {
    // RTLD_NOW binds the library's undefined functions here, so an unresolved one fails the load
    // instead of a later draw; RTLD_LOCAL keeps its names out of the lookups of libraries loaded
    // afterwards.
    void* harfbuzz = dlopen("libharfbuzz.so.0", RTLD_NOW | RTLD_LOCAL);
    void* fribidi = dlopen("libfribidi.so.0", RTLD_NOW | RTLD_LOCAL);
    // The chain stops at the first failure, so api may be left partly filled; it must not be used
    // unless this ends true.
    bool found = harfbuzz != nullptr && fribidi != nullptr &&
                 HostFindCall(harfbuzz, "hb_ft_font_create_referenced", &api->ft_font_create_referenced) &&
                 HostFindCall(harfbuzz, "hb_ft_font_set_load_flags", &api->ft_font_set_load_flags) &&
                 HostFindCall(harfbuzz, "hb_font_destroy", &api->font_destroy) &&
                 HostFindCall(harfbuzz, "hb_unicode_funcs_get_default", &api->unicode_funcs_get_default) &&
                 HostFindCall(harfbuzz, "hb_unicode_general_category", &api->unicode_general_category) &&
                 HostFindCall(harfbuzz, "hb_unicode_script", &api->unicode_script) &&
                 HostFindCall(harfbuzz, "hb_unicode_compose", &api->unicode_compose) &&
                 HostFindCall(harfbuzz, "hb_buffer_create", &api->buffer_create) &&
                 HostFindCall(harfbuzz, "hb_buffer_clear_contents", &api->buffer_clear_contents) &&
                 HostFindCall(harfbuzz, "hb_buffer_add_utf32", &api->buffer_add_utf32) &&
                 HostFindCall(harfbuzz, "hb_buffer_set_direction", &api->buffer_set_direction) &&
                 HostFindCall(harfbuzz, "hb_buffer_set_script", &api->buffer_set_script) &&
                 HostFindCall(harfbuzz, "hb_buffer_set_language", &api->buffer_set_language) &&
                 HostFindCall(harfbuzz, "hb_buffer_set_flags", &api->buffer_set_flags) &&
                 HostFindCall(harfbuzz, "hb_buffer_get_glyph_infos", &api->buffer_get_glyph_infos) &&
                 HostFindCall(harfbuzz, "hb_buffer_get_glyph_positions", &api->buffer_get_glyph_positions) &&
                 HostFindCall(harfbuzz, "hb_language_get_default", &api->language_get_default) &&
                 HostFindCall(harfbuzz, "hb_shape", &api->shape) &&
                 HostFindCall(fribidi, "fribidi_get_bidi_types", &api->get_bidi_types) &&
                 HostFindCall(fribidi, "fribidi_get_bracket_types", &api->get_bracket_types) &&
                 HostFindCall(fribidi, "fribidi_get_par_embedding_levels_ex", &api->get_par_embedding_levels_ex);
    // Kept loaded once found: fonts hold HarfBuzz's objects until they are freed.
    if (!found) {
        // Either handle may be null here, for example when only FriBidi failed to open.
        if (harfbuzz) dlclose(harfbuzz);
        if (fribidi) dlclose(fribidi);
    }
    return found;
}

}  // namespace

const ShapingApi* HostShaping() {
    static ShapingApi api;
    // Initialised after api, under the language's once-only guard for local statics, so threads
    // arriving together wait for one Load. A failure is remembered too: libraries installed later
    // are not seen until the process restarts.
    static const bool loaded = Load(&api);
    return loaded ? &api : nullptr;
}
