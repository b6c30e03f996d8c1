// The few calls of libdbus the state module makes, loaded with dlopen at first use so that no
// program links it or pays for it at start-up. Declared from libdbus's documented interface.
#pragma once
#include <cstdint>
#include <string>

struct DBusConnection;
struct DBusMessage;
struct DBusPendingCall;
typedef uint32_t dbus_bool_t;

// libdbus's public structs are filled in by the library; room to spare on every platform.
struct DBusError {
    const char* name;
    const char* message;
    unsigned int flags;
    void* padding1;
    void* spare[4];
};
struct DBusMessageIter {
    alignas(8) unsigned char opaque[128];
};

enum : int {
    DBUS_TYPE_INVALID = 0,
    DBUS_TYPE_ARRAY = 'a',
    DBUS_TYPE_BOOLEAN = 'b',
    DBUS_TYPE_DICT_ENTRY = 'e',
    DBUS_TYPE_INT32 = 'i',
    DBUS_TYPE_OBJECT_PATH = 'o',
    DBUS_TYPE_STRUCT = 'r',
    DBUS_TYPE_STRING = 's',
    DBUS_TYPE_UINT32 = 'u',
    DBUS_TYPE_VARIANT = 'v',
};

const int DBUS_MESSAGE_TYPE_SIGNAL = 4;

struct DBusApi {
    void (*error_init)(DBusError*);
    void (*error_free)(DBusError*);
    dbus_bool_t (*error_is_set)(const DBusError*);
    DBusConnection* (*connection_open_private)(const char* address, DBusError*);
    void (*connection_close)(DBusConnection*);
    void (*connection_unref)(DBusConnection*);
    dbus_bool_t (*connection_get_is_connected)(DBusConnection*);
    DBusMessage* (*connection_send_with_reply_and_block)(DBusConnection*, DBusMessage*, int timeoutMs, DBusError*);
    dbus_bool_t (*connection_send)(DBusConnection*, DBusMessage*, uint32_t* serial);
    void (*connection_flush)(DBusConnection*);
    dbus_bool_t (*connection_read_write)(DBusConnection*, int timeoutMs);
    DBusMessage* (*connection_pop_message)(DBusConnection*);
    dbus_bool_t (*connection_get_unix_fd)(DBusConnection*, int* fd);
    DBusMessage* (*message_new_method_call)(const char* destination, const char* path, const char* iface,
                                            const char* method);
    DBusMessage* (*message_new_method_return)(DBusMessage*);
    DBusMessage* (*message_new_error)(DBusMessage*, const char* name, const char* message);
    void (*message_set_auto_start)(DBusMessage*, dbus_bool_t);
    dbus_bool_t (*message_is_method_call)(DBusMessage*, const char* iface, const char* method);
    dbus_bool_t (*message_is_signal)(DBusMessage*, const char* iface, const char* name);
    int (*message_get_type)(DBusMessage*);
    DBusMessage* (*message_new_signal)(const char* path, const char* iface, const char* name);
    void (*message_unref)(DBusMessage*);
    dbus_bool_t (*message_iter_init)(DBusMessage*, DBusMessageIter*);
    int (*message_iter_get_arg_type)(DBusMessageIter*);
    void (*message_iter_recurse)(DBusMessageIter*, DBusMessageIter* sub);
    dbus_bool_t (*message_iter_next)(DBusMessageIter*);
    void (*message_iter_get_basic)(DBusMessageIter*, void* value);
    void (*message_iter_init_append)(DBusMessage*, DBusMessageIter*);
    dbus_bool_t (*message_iter_append_basic)(DBusMessageIter*, int type, const void* value);
    dbus_bool_t (*message_iter_open_container)(DBusMessageIter*, int type, const char* signature,
                                               DBusMessageIter* sub);
    dbus_bool_t (*message_iter_close_container)(DBusMessageIter*, DBusMessageIter* sub);
};

// The loaded library's calls, or nullptr where it is not installed. Loaded once per process.
const DBusApi* HostDBus();

// One private connection to a bus, kept between calls. Each call is bounded by its timeout, and
// asking never starts a service that is installed but not running.
struct HostBusConnection {
    DBusConnection* connection = nullptr;
    std::string address;
    // A signal came among the messages a call let go (NameAcquired, the bus's greeting, aside).
    bool signalled = false;
};
// Connects (or keeps a live connection to the same address) and says Hello; false without a bus.
bool HostBusConnect(const DBusApi* api, HostBusConnection* bus, const std::string& address);
void HostBusDisconnect(const DBusApi* api, HostBusConnection* bus);
// Sends the call and waits at most timeoutMs for its reply (null on an error or none); the call
// stays the caller's. error, when given, receives the error's name and message.
DBusMessage* HostBusCall(const DBusApi* api, HostBusConnection* bus, DBusMessage* call, int timeoutMs,
                         std::string* error = nullptr);
// The session bus's address (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus when it is
// there); empty where there plainly is none, so libdbus is never loaded for nothing.
std::string HostSessionBusAddress();
