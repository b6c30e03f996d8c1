// Loads libdbus on first use; a machine without it simply has no bus.
#include "platform/host/state/dbus.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/host/internal/library_call.h"

namespace {

// Binds libdbus at run time and runs private bus connections on top of it. HostDBus hands out one
// shared table of calls, which the connection functions take as a parameter. HostBusConnect opens
// a connection, greets the bus through HostBusCall and drops the connection again through
// HostBusDisconnect when no reply comes. Finding the session bus's address needs no library, so a
// caller can learn that there is no bus before loading anything.
bool Load(DBusApi* api) {
    void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    // The chain stops at the first name not found and leaves the later pointers unset, so one
    // missing call rules out the whole table.
    bool found = HostFindCall(library, "dbus_error_init", &api->error_init) &&
                 HostFindCall(library, "dbus_error_free", &api->error_free) &&
                 HostFindCall(library, "dbus_error_is_set", &api->error_is_set) &&
                 HostFindCall(library, "dbus_connection_open_private", &api->connection_open_private) &&
                 HostFindCall(library, "dbus_connection_close", &api->connection_close) &&
                 HostFindCall(library, "dbus_connection_unref", &api->connection_unref) &&
                 HostFindCall(library, "dbus_connection_get_is_connected", &api->connection_get_is_connected) &&
                 HostFindCall(library, "dbus_connection_send_with_reply_and_block",
                              &api->connection_send_with_reply_and_block) &&
                 HostFindCall(library, "dbus_connection_send", &api->connection_send) &&
                 HostFindCall(library, "dbus_connection_flush", &api->connection_flush) &&
                 HostFindCall(library, "dbus_connection_read_write", &api->connection_read_write) &&
                 HostFindCall(library, "dbus_connection_pop_message", &api->connection_pop_message) &&
                 HostFindCall(library, "dbus_connection_get_unix_fd", &api->connection_get_unix_fd) &&
                 HostFindCall(library, "dbus_message_new_method_call", &api->message_new_method_call) &&
                 HostFindCall(library, "dbus_message_new_method_return", &api->message_new_method_return) &&
                 HostFindCall(library, "dbus_message_new_error", &api->message_new_error) &&
                 HostFindCall(library, "dbus_message_set_auto_start", &api->message_set_auto_start) &&
                 HostFindCall(library, "dbus_message_is_method_call", &api->message_is_method_call) &&
                 HostFindCall(library, "dbus_message_is_signal", &api->message_is_signal) &&
                 HostFindCall(library, "dbus_message_get_type", &api->message_get_type) &&
                 HostFindCall(library, "dbus_message_new_signal", &api->message_new_signal) &&
                 HostFindCall(library, "dbus_message_unref", &api->message_unref) &&
                 HostFindCall(library, "dbus_message_iter_init", &api->message_iter_init) &&
                 HostFindCall(library, "dbus_message_iter_get_arg_type", &api->message_iter_get_arg_type) &&
                 HostFindCall(library, "dbus_message_iter_recurse", &api->message_iter_recurse) &&
                 HostFindCall(library, "dbus_message_iter_next", &api->message_iter_next) &&
                 HostFindCall(library, "dbus_message_iter_get_basic", &api->message_iter_get_basic) &&
                 HostFindCall(library, "dbus_message_iter_init_append", &api->message_iter_init_append) &&
                 HostFindCall(library, "dbus_message_iter_append_basic", &api->message_iter_append_basic) &&
                 HostFindCall(library, "dbus_message_iter_open_container", &api->message_iter_open_container) &&
                 HostFindCall(library, "dbus_message_iter_close_container", &api->message_iter_close_container);
    // Kept loaded: libdbus cannot be unloaded safely once used.
    if (!found) dlclose(library);
    return found;
}

}  // namespace

// The static initialiser runs once even with several threads calling, and a failure is remembered
// as well: a library installed later is not noticed until the process restarts.
const DBusApi* HostDBus() {
    static DBusApi api;
    static const bool loaded = Load(&api);
    return loaded ? &api : nullptr;
}

// A private connection has to be closed before its last reference goes. The null left behind makes
// a second call do nothing, and api is not touched in that case.
void HostBusDisconnect(const DBusApi* api, HostBusConnection* bus) {
    if (bus->connection == nullptr) return;
    api->connection_close(bus->connection);
    api->connection_unref(bus->connection);
    bus->connection = nullptr;
}

// Needs an open connection. The caller owns the reply and must unref it; error is left as it was
// when a reply comes.
DBusMessage* HostBusCall(const DBusApi* api, HostBusConnection* bus, DBusMessage* call, int timeoutMs,
                         std::string* error) {
    api->message_set_auto_start(call, 0);
    DBusError failure;
    api->error_init(&failure);
    DBusMessage* reply = api->connection_send_with_reply_and_block(bus->connection, call, timeoutMs, &failure);
    if (reply == nullptr && error != nullptr) {
        *error = failure.name != nullptr ? failure.name : "no reply";
        // A name "a.b" with message "c" gives "a.b: c". Both strings belong to failure, so they
        // are copied before error_free.
        if (failure.message != nullptr) *error += std::string(": ") + failure.message;
    }
    api->error_free(&failure);
    // Signals and late replies nobody waits for would pile up on a kept connection: a signal is noted.
    while (DBusMessage* stray = api->connection_pop_message(bus->connection)) {
        // The flag is only ever raised here, so a signal from an earlier call stays noted until
        // the owner of the connection clears it.
        bus->signalled |= api->message_get_type(stray) == DBUS_MESSAGE_TYPE_SIGNAL &&
                          !api->message_is_signal(stray, "org.freedesktop.DBus", "NameAcquired");
        api->message_unref(stray);
    }
    return reply;
}

bool HostBusConnect(const DBusApi* api, HostBusConnection* bus, const std::string& address) {
    // A live connection to another address is not reused: it is closed below and replaced.
    if (bus->connection != nullptr && bus->address == address && api->connection_get_is_connected(bus->connection)) {
        return true;
    }
    HostBusDisconnect(api, bus);
    DBusError error;
    api->error_init(&error);
    bus->connection = api->connection_open_private(address.c_str(), &error);
    api->error_free(&error);
    if (bus->connection == nullptr) return false;
    // Set only once the open succeeded, so it names the bus of the current connection whenever
    // that is not null.
    bus->address = address;
    DBusMessage* hello =
        api->message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    // A bus expects Hello first on a private connection and refuses other calls before it.
    DBusMessage* reply = hello != nullptr ? HostBusCall(api, bus, hello, 200) : nullptr;
    if (hello != nullptr) api->message_unref(hello);
    if (reply == nullptr) {
        HostBusDisconnect(api, bus);
        return false;
    }
    api->message_unref(reply);
    return true;
}

std::string HostSessionBusAddress() {
    const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (set != nullptr && set[0] != '\0') {
        std::string address = set;
        // Only the first nine characters are compared; a shorter address simply differs and is
        // returned whole.
        return address.compare(0, 9, "disabled:") == 0 ? std::string() : address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative directory counts as no bus.
    if (runtime == nullptr || runtime[0] != '/') return std::string();
    std::string socket = std::string(runtime) + "/bus";
    struct stat info = {};
    // "/run/user/1000" gives "unix:path=/run/user/1000/bus", but only if a socket is there;
    // whether anything answers on it shows first in HostBusConnect.
    return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) ? "unix:path=" + socket : std::string();
}
