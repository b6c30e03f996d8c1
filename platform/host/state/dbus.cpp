// Loads libdbus on first use; a machine without it simply has no bus.
#include "platform/host/state/dbus.h"

#include <dlfcn.h>

namespace {

// Resolves the libdbus functions by name into one table of pointers, so that the program can start
// without being linked to the library. HostDBus runs Load once and hands out the table only if
// Find filled every slot; otherwise callers get null and must be ready for it. The pointer type
// comes from the slot, and dlsym cannot check it, so each field must be declared with the exact
// signature of its C function.
template <typename F>
bool Find(void* library, const char* name, F* slot) {
    *slot = reinterpret_cast<F>(dlsym(library, name));
    return *slot != nullptr;
}

bool Load(DBusApi* api) {
    void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    // The chain stops at the first missing name and leaves the later slots unset. A function added
    // to the table must be added here too, or its slot would stay null although loading succeeds.
    bool found = Find(library, "dbus_error_init", &api->error_init) &&
                 Find(library, "dbus_error_free", &api->error_free) &&
                 Find(library, "dbus_error_is_set", &api->error_is_set) &&
                 Find(library, "dbus_connection_open_private", &api->connection_open_private) &&
                 Find(library, "dbus_connection_close", &api->connection_close) &&
                 Find(library, "dbus_connection_unref", &api->connection_unref) &&
                 Find(library, "dbus_connection_get_is_connected", &api->connection_get_is_connected) &&
                 Find(library, "dbus_connection_send_with_reply_and_block",
                      &api->connection_send_with_reply_and_block) &&
                 Find(library, "dbus_connection_send", &api->connection_send) &&
                 Find(library, "dbus_connection_flush", &api->connection_flush) &&
                 Find(library, "dbus_connection_read_write", &api->connection_read_write) &&
                 Find(library, "dbus_connection_pop_message", &api->connection_pop_message) &&
                 Find(library, "dbus_message_new_method_call", &api->message_new_method_call) &&
                 Find(library, "dbus_message_new_method_return", &api->message_new_method_return) &&
                 Find(library, "dbus_message_new_error", &api->message_new_error) &&
                 Find(library, "dbus_message_set_auto_start", &api->message_set_auto_start) &&
                 Find(library, "dbus_message_is_method_call", &api->message_is_method_call) &&
                 Find(library, "dbus_message_unref", &api->message_unref) &&
                 Find(library, "dbus_message_iter_init", &api->message_iter_init) &&
                 Find(library, "dbus_message_iter_get_arg_type", &api->message_iter_get_arg_type) &&
                 Find(library, "dbus_message_iter_recurse", &api->message_iter_recurse) &&
                 Find(library, "dbus_message_iter_next", &api->message_iter_next) &&
                 Find(library, "dbus_message_iter_get_basic", &api->message_iter_get_basic) &&
                 Find(library, "dbus_message_iter_init_append", &api->message_iter_init_append) &&
                 Find(library, "dbus_message_iter_append_basic", &api->message_iter_append_basic) &&
                 Find(library, "dbus_message_iter_open_container", &api->message_iter_open_container) &&
                 Find(library, "dbus_message_iter_close_container", &api->message_iter_close_container);
    // Kept loaded: libdbus cannot be unloaded safely once used.
    if (!found) dlclose(library);
    return found;
}

}  // namespace

const DBusApi* HostDBus() {
    // Static, so the pointer handed out stays valid for callers that keep it.
    static DBusApi api;
    // Initialised by the first call, and by one thread even if several arrive together. A failure
    // is remembered as well: later calls return null without trying again.
    static const bool loaded = Load(&api);
    return loaded ? &api : nullptr;
}
