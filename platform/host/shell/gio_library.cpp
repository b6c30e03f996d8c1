/*
 * Fills one process-wide table of GIO, GLib and GObject function pointers by looking each name up
 * in the shared library at run time. The table is all or nothing: the lookups are chained, so the
 * first name that is not found ends the search and callers get null instead of a partly filled
 * table. The outcome of the first request, good or bad, is kept in function statics and answers
 * every later one.
 */
#include "gio_library.h"

#include <dlfcn.h>

#include "platform/host/internal/library_call.h"

namespace {

// A new call needs both its field in GioApi and a lookup in this chain; a field without a lookup
// would stay null while the table is still handed out. Each name added also raises what is
// demanded of the installed GIO, since one missing name refuses the whole table.
bool Load(GioApi* api) {
    // RTLD_NOW makes an unresolvable dependency fail here, where it can be reported as null, and
    // not in the middle of a later call. RTLD_LOCAL keeps these symbols from resolving references
    // in libraries loaded afterwards.
    void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    // dlsym on GIO's handle also finds what its own GLib and GObject define.
    bool found = HostFindCall(library, "g_desktop_app_info_new_from_filename",
                              &api->desktop_app_info_new_from_filename) &&
                 HostFindCall(library, "g_desktop_app_info_new_from_keyfile",
                              &api->desktop_app_info_new_from_keyfile) &&
                 HostFindCall(library, "g_desktop_app_info_get_boolean", &api->desktop_app_info_get_boolean) &&
                 HostFindCall(library, "g_desktop_app_info_get_string", &api->desktop_app_info_get_string) &&
                 HostFindCall(library, "g_desktop_app_info_get_is_hidden", &api->desktop_app_info_get_is_hidden) &&
                 HostFindCall(library, "g_desktop_app_info_launch_uris_as_manager",
                              &api->desktop_app_info_launch_uris_as_manager) &&
                 HostFindCall(library, "g_app_info_launch_uris_async", &api->app_info_launch_uris_async) &&
                 HostFindCall(library, "g_app_info_launch_uris_finish", &api->app_info_launch_uris_finish) &&
                 HostFindCall(library, "g_app_info_get_executable", &api->app_info_get_executable) &&
                 HostFindCall(library, "g_app_info_get_name", &api->app_info_get_name) &&
                 HostFindCall(library, "g_app_launch_context_new", &api->app_launch_context_new) &&
                 HostFindCall(library, "g_app_launch_context_setenv", &api->app_launch_context_setenv) &&
                 HostFindCall(library, "g_app_launch_context_unsetenv", &api->app_launch_context_unsetenv) &&
                 HostFindCall(library, "g_dbus_is_name", &api->dbus_is_name) &&
                 HostFindCall(library, "g_file_new_for_commandline_arg", &api->file_new_for_commandline_arg) &&
                 HostFindCall(library, "g_file_get_uri", &api->file_get_uri) &&
                 HostFindCall(library, "g_key_file_new", &api->key_file_new) &&
                 HostFindCall(library, "g_key_file_load_from_data", &api->key_file_load_from_data) &&
                 HostFindCall(library, "g_key_file_get_string", &api->key_file_get_string) &&
                 HostFindCall(library, "g_key_file_set_string", &api->key_file_set_string) &&
                 HostFindCall(library, "g_key_file_set_boolean", &api->key_file_set_boolean) &&
                 HostFindCall(library, "g_key_file_remove_key", &api->key_file_remove_key) &&
                 HostFindCall(library, "g_key_file_unref", &api->key_file_unref) &&
                 HostFindCall(library, "g_shell_quote", &api->shell_quote) &&
                 HostFindCall(library, "g_list_append", &api->list_append) &&
                 HostFindCall(library, "g_list_free_full", &api->list_free_full) &&
                 HostFindCall(library, "g_main_context_new", &api->main_context_new) &&
                 HostFindCall(library, "g_main_context_push_thread_default", &api->main_context_push_thread_default) &&
                 HostFindCall(library, "g_main_context_pop_thread_default", &api->main_context_pop_thread_default) &&
                 HostFindCall(library, "g_main_context_iteration", &api->main_context_iteration) &&
                 HostFindCall(library, "g_main_context_unref", &api->main_context_unref) &&
                 HostFindCall(library, "g_object_ref", &api->object_ref) &&
                 HostFindCall(library, "g_object_unref", &api->object_unref) &&
                 HostFindCall(library, "g_error_free", &api->error_free) &&
                 HostFindCall(library, "g_error_matches", &api->error_matches) &&
                 HostFindCall(library, "g_io_error_quark", &api->io_error_quark) &&
                 HostFindCall(library, "g_free", &api->free);
    // Kept loaded: GLib starts threads of its own and cannot be unloaded.
    if (!found) dlclose(library);
    // On false, the fields found before the missing name may still be set although the handle has
    // been closed, so the table must not be used.
    return found;
}

}  // namespace

const GioApi* HostGio() {
    static GioApi api;
    // Initialised once even when several threads ask first at the same time: the others wait until
    // Load returns. A failure is not retried, so a GIO installed later is seen only by a new
    // process.
    static const bool loaded = Load(&api);
    return loaded ? &api : nullptr;
}
