/*
 * Claims a bus name on a raw libdbus connection by talking to the bus daemon itself, one blocking
 * call at a time. Opening is followed by Hello, which the daemon requires first, then by
 * RequestName, and the connection is handed out only when the answer is 1. The caller later ends
 * it with CloseBus. SendMessage uses up the caller's reference to the message.
 */
#include "tests/helpers/bus_service.h"

#include <cstdint>
#include <cstdio>

namespace {

DBusMessage* CallBus(const DBusApi* api, DBusConnection* connection, const char* method, const char* name,
                     const char* who) {
    DBusMessage* call =
        api->message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method);
    if (name != nullptr) {
        DBusMessageIter args;
        api->message_iter_init_append(call, &args);
        api->message_iter_append_basic(&args, DBUS_TYPE_STRING, &name);
        // With this flag RequestName answers at once when the name is taken, rather than putting
        // this connection in line for it.
        uint32_t doNotQueue = 4;
        api->message_iter_append_basic(&args, DBUS_TYPE_UINT32, &doNotQueue);
    }
    DBusError error;
    api->error_init(&error);
    DBusMessage* reply = api->connection_send_with_reply_and_block(connection, call, 10000, &error);
    if (reply == nullptr) std::fprintf(stderr, "%s: %s: %s\n", who, method, error.message ? error.message : "");
    api->error_free(&error);
    api->message_unref(call);
    return reply;
}

}  // namespace

DBusConnection* OwnBusName(const DBusApi* api, const char* address, const char* name, const char* who) {
    DBusError error;
    api->error_init(&error);
    DBusConnection* connection = api->connection_open_private(address, &error);
    api->error_free(&error);
    if (connection == nullptr) return nullptr;
    DBusMessage* hello = CallBus(api, connection, "Hello", nullptr, who);
    DBusMessage* owned = hello ? CallBus(api, connection, "RequestName", name, who) : nullptr;
    if (hello) api->message_unref(hello);
    // Stays 0 when Hello failed, RequestName got no reply or the reply held another type, so each
    // of these ends in the close below.
    uint32_t code = 0;
    if (owned) {
        DBusMessageIter result;
        if (api->message_iter_init(owned, &result) && api->message_iter_get_arg_type(&result) == DBUS_TYPE_UINT32)
            api->message_iter_get_basic(&result, &code);
        api->message_unref(owned);
    }
    if (code != 1) {  // not the primary owner
        CloseBus(api, connection);
        return nullptr;
    }
    return connection;
}

void SendMessage(const DBusApi* api, DBusConnection* connection, DBusMessage* message) {
    if (message == nullptr) return;
    api->connection_send(connection, message, nullptr);
    api->connection_flush(connection);
    api->message_unref(message);
}

void CloseBus(const DBusApi* api, DBusConnection* connection) {
    // libdbus wants a private connection closed before its last reference goes.
    api->connection_close(connection);
    api->connection_unref(connection);
}
