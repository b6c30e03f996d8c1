// The calls of GIO that start a desktop entry, loaded with dlopen at the first start of one, so
// that no program links GLib or pays for it at start-up. Typed from GLib's own headers.
#pragma once
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

struct GioApi {
    decltype(&g_desktop_app_info_new_from_filename) desktop_app_info_new_from_filename;
    decltype(&g_desktop_app_info_new_from_keyfile) desktop_app_info_new_from_keyfile;
    decltype(&g_desktop_app_info_get_boolean) desktop_app_info_get_boolean;
    decltype(&g_desktop_app_info_get_string) desktop_app_info_get_string;
    decltype(&g_desktop_app_info_get_is_hidden) desktop_app_info_get_is_hidden;
    decltype(&g_desktop_app_info_launch_uris_as_manager) desktop_app_info_launch_uris_as_manager;
    decltype(&g_app_info_launch_uris_async) app_info_launch_uris_async;
    decltype(&g_app_info_launch_uris_finish) app_info_launch_uris_finish;
    decltype(&g_app_info_get_executable) app_info_get_executable;
    decltype(&g_app_info_get_name) app_info_get_name;
    decltype(&g_app_launch_context_new) app_launch_context_new;
    decltype(&g_app_launch_context_setenv) app_launch_context_setenv;
    decltype(&g_app_launch_context_unsetenv) app_launch_context_unsetenv;
    decltype(&g_dbus_is_name) dbus_is_name;
    decltype(&g_file_new_for_commandline_arg) file_new_for_commandline_arg;
    decltype(&g_file_get_uri) file_get_uri;
    decltype(&g_key_file_new) key_file_new;
    decltype(&g_key_file_load_from_data) key_file_load_from_data;
    decltype(&g_key_file_get_string) key_file_get_string;
    decltype(&g_key_file_set_string) key_file_set_string;
    decltype(&g_key_file_set_boolean) key_file_set_boolean;
    decltype(&g_key_file_remove_key) key_file_remove_key;
    decltype(&g_key_file_unref) key_file_unref;
    decltype(&g_shell_quote) shell_quote;
    decltype(&g_list_append) list_append;
    decltype(&g_list_free_full) list_free_full;
    decltype(&g_main_context_new) main_context_new;
    decltype(&g_main_context_push_thread_default) main_context_push_thread_default;
    decltype(&g_main_context_pop_thread_default) main_context_pop_thread_default;
    decltype(&g_main_context_iteration) main_context_iteration;
    decltype(&g_main_context_unref) main_context_unref;
    decltype(&g_object_ref) object_ref;
    decltype(&g_object_unref) object_unref;
    decltype(&g_error_free) error_free;
    decltype(&g_error_matches) error_matches;
    decltype(&g_io_error_quark) io_error_quark;
    decltype(&g_free) free;
};

// The loaded library's calls, or nullptr where GIO is not installed. Loaded once per process.
const GioApi* HostGio();
