// Signal and operator of the first modem ModemManager knows, asked over the system bus. Without
// a bus, libdbus or the service the values stay 0 and empty; every call is bounded by a short
// timeout. The connection is kept and listens to ModemManager's signals, so that its changes are
// asked for when they happen rather than polled.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/internal/state.h"
#include "platform/host/internal/utf.h"
#include "platform/host/state/dbus.h"

namespace {

// Fetches all of ModemManager's objects in one GetManagedObjects call and picks signal and
// operator out of the nested reply. HostReadModemValues finds the address, Connect reuses or opens
// the connection, Call does one round trip, and ReadFirstModem walks the objects, handing each
// interface's properties to ReadProperties. The connection is kept in bus between calls. That
// state has no lock, so two reads must not overlap; sources.cpp joins the previous query's thread
// before it starts another.
const int CALL_TIMEOUT_MS = 200;
const char* MODEM_SERVICE = "org.freedesktop.ModemManager1";
const char* MODEM_INTERFACE = "org.freedesktop.ModemManager1.Modem";
const char* MODEM_3GPP_INTERFACE = "org.freedesktop.ModemManager1.Modem.Modem3gpp";

HostBusConnection bus;

// What the service says that changes a value: its properties, its modems coming and going, and
// the service itself starting or ending.
const char* const MATCHES[] = {
    ("type='signal',sender='org.freedesktop.ModemManager1',interface='org.freedesktop.DBus.Properties',"
     "member='PropertiesChanged'"),
    "type='signal',sender='org.freedesktop.ModemManager1',interface='org.freedesktop.DBus.ObjectManager'",
    "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.freedesktop.ModemManager1'",
};

bool IsServiceSignal(const DBusApi* api, DBusMessage* message) {
    return api->message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged") ||
           api->message_is_signal(message, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded") ||
           api->message_is_signal(message, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved") ||
           api->message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged");
}

// The connection the match rules were added on; a new one (a bus come back) needs them again.
DBusConnection* subscribedConnection = nullptr;

// Uses stat because a socket file cannot be opened like an ordinary one.
bool Exists(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0;
}

// The system bus's address, or empty where there is plainly none (so libdbus is never loaded).
std::string SystemBusAddress() {
    const char* set = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (set != nullptr && set[0] != '\0') {
        std::string address = set;
        const std::string prefix = "unix:path=";
        if (address.compare(0, prefix.size(), prefix) == 0) {
            // Cuts the path at the first comma or semicolon: "unix:path=/tmp/bus,guid=1" gives
            // "/tmp/bus". Without either, the count wraps to a huge number and substr takes the
            // rest of the string. Addresses of other kinds are returned without a check.
            std::string path = address.substr(prefix.size(), address.find_first_of(",;") - prefix.size());
            if (!Exists(path)) return std::string();
        }
        return address;
    }
    const char* socket = "/run/dbus/system_bus_socket";
    return Exists(socket) ? std::string("unix:path=") + socket : std::string();
}

DBusMessage* Call(const DBusApi* api, const char* destination, const char* path, const char* iface,
                  const char* method) {
    DBusMessage* call = api->message_new_method_call(destination, path, iface, method);
    if (call == nullptr) return nullptr;
    DBusMessage* reply = HostBusCall(api, &bus, call, CALL_TIMEOUT_MS);
    api->message_unref(call);
    return reply;
}

// Adds the match rules once per connection; false when the bus refuses one.
bool Subscribe(const DBusApi* api) {
    if (subscribedConnection == bus.connection) return true;
    subscribedConnection = nullptr;
    for (const char* rule : MATCHES) {
        DBusMessage* call = api->message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "AddMatch");
        if (call == nullptr) return false;
        DBusMessageIter args;
        api->message_iter_init_append(call, &args);
        api->message_iter_append_basic(&args, DBUS_TYPE_STRING, &rule);
        DBusMessage* reply = HostBusCall(api, &bus, call, CALL_TIMEOUT_MS);
        api->message_unref(call);
        if (reply == nullptr) return false;
        api->message_unref(reply);
    }
    subscribedConnection = bus.connection;
    return true;
}

// The value of a variant holding the expected type, or false.
bool VariantOf(const DBusApi* api, DBusMessageIter* variant, int type, DBusMessageIter* value) {
    // Checks for the variant before recursing, and then the type inside it. On success value
    // stands on the content itself, ready for get_basic or a further recurse.
    if (api->message_iter_get_arg_type(variant) != DBUS_TYPE_VARIANT) return false;
    api->message_iter_recurse(variant, value);
    return api->message_iter_get_arg_type(value) == type;
}

// One interface's properties (a{sv}) of a modem object.
void ReadProperties(const DBusApi* api, const char* iface, DBusMessageIter* properties, HostStatusValues* values) {
    DBusMessageIter entries;
    api->message_iter_recurse(properties, &entries);
    for (; api->message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; api->message_iter_next(&entries)) {
        DBusMessageIter entry;
        api->message_iter_recurse(&entries, &entry);
        // The name is read before stepping on, as entry then stands on the variant that VariantOf
        // expects. The string belongs to the message and is not freed here.
        if (api->message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        const char* name = nullptr;
        api->message_iter_get_basic(&entry, &name);
        api->message_iter_next(&entry);
        DBusMessageIter value;
        if (std::strcmp(iface, MODEM_INTERFACE) == 0 && std::strcmp(name, "SignalQuality") == 0 &&
            VariantOf(api, &entry, DBUS_TYPE_STRUCT, &value)) {
            DBusMessageIter fields;
            api->message_iter_recurse(&value, &fields);
            // The quality is a struct whose first field is the percentage; the fields after it are
            // not read. A reported 120 is stored as 100.
            if (api->message_iter_get_arg_type(&fields) != DBUS_TYPE_UINT32) continue;
            uint32_t percent = 0;
            api->message_iter_get_basic(&fields, &percent);
            values->signalRaw = percent > 100 ? 100 : percent;
        } else if (std::strcmp(iface, MODEM_3GPP_INTERFACE) == 0 && std::strcmp(name, "OperatorName") == 0 &&
                   VariantOf(api, &entry, DBUS_TYPE_STRING, &value)) {
            const char* text = nullptr;
            api->message_iter_get_basic(&value, &text);
            // Converted here, while the reply that owns the text is still held.
            values->operatorName = HostFromUtf8(text);
        }
    }
}

// GetManagedObjects' a{oa{sa{sv}}}: the first object with the modem interface.
void ReadFirstModem(const DBusApi* api, DBusMessage* reply, HostStatusValues* values) {
    DBusMessageIter root;
    if (!api->message_iter_init(reply, &root) || api->message_iter_get_arg_type(&root) != DBUS_TYPE_ARRAY) return;
    DBusMessageIter objects;
    api->message_iter_recurse(&root, &objects);
    for (; api->message_iter_get_arg_type(&objects) == DBUS_TYPE_DICT_ENTRY; api->message_iter_next(&objects)) {
        DBusMessageIter object;
        api->message_iter_recurse(&objects, &object);
        if (api->message_iter_get_arg_type(&object) != DBUS_TYPE_OBJECT_PATH) continue;
        api->message_iter_next(&object);
        if (api->message_iter_get_arg_type(&object) != DBUS_TYPE_ARRAY) continue;
        // Interfaces may come in any order, so properties are read before it is known whether the
        // object is a modem. The flag settles that once all its interfaces have been seen.
        bool modem = false;
        DBusMessageIter interfaces;
        api->message_iter_recurse(&object, &interfaces);
        for (; api->message_iter_get_arg_type(&interfaces) == DBUS_TYPE_DICT_ENTRY;
             api->message_iter_next(&interfaces)) {
            DBusMessageIter entry;
            api->message_iter_recurse(&interfaces, &entry);
            if (api->message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
            const char* iface = nullptr;
            api->message_iter_get_basic(&entry, &iface);
            api->message_iter_next(&entry);
            if (api->message_iter_get_arg_type(&entry) != DBUS_TYPE_ARRAY) continue;
            if (std::strcmp(iface, MODEM_INTERFACE) == 0) modem = true;
            ReadProperties(api, iface, &entry, values);
        }
        if (modem) return;
        // Not a modem: whatever its properties left behind is wiped, so that it cannot mix with a
        // later object's values.
        values->signalRaw = 0;
        values->operatorName.clear();
    }
}

}  // namespace

bool HostModemBusPresent() { return !SystemBusAddress().empty(); }

int HostModemSignalFd() {
    const DBusApi* api = HostDBus();
    int fd = -1;
    if (api == nullptr || bus.connection == nullptr || subscribedConnection != bus.connection ||
        !api->connection_get_is_connected(bus.connection) || !api->connection_get_unix_fd(bus.connection, &fd))
        return -1;
    return fd;
}

bool HostTakeModemSignals() {
    const DBusApi* api = HostDBus();
    if (api == nullptr || bus.connection == nullptr) return false;
    api->connection_read_write(bus.connection, 0);
    bool changed = bus.signalled;
    while (DBusMessage* message = api->connection_pop_message(bus.connection)) {
        changed |= IsServiceSignal(api, message) != 0;
        api->message_unref(message);
    }
    bus.signalled = false;
    // A lost bus is a change too: asked again, the values go to nothing or to the bus come back.
    return changed || !api->connection_get_is_connected(bus.connection);
}

void HostReadModemValues(HostStatusValues* values) {
    values->signalRaw = 0;
    values->operatorName.clear();
    std::string address = SystemBusAddress();
    if (address.empty()) {
        if (bus.connection != nullptr) HostBusDisconnect(HostDBus(), &bus);
        subscribedConnection = nullptr;
        return;
    }
    const DBusApi* api = HostDBus();
    if (api == nullptr) return;
    DBusMessage* reply = nullptr;
    // A kept connection may have lost a restarted bus: then once more on a new one.
    for (int attempt = 0; attempt < 2 && reply == nullptr; ++attempt) {
        // A connection HostBusConnect does not keep is replaced, maybe at the same address.
        bool kept = bus.connection != nullptr && bus.address == address && api->connection_get_is_connected(bus.connection);
        if (!kept) subscribedConnection = nullptr;
        if (!HostBusConnect(api, &bus, address)) return;
        Subscribe(api);
        bus.signalled = false;  // what comes from now on is news to this answer
        reply = Call(api, MODEM_SERVICE, "/org/freedesktop/ModemManager1", "org.freedesktop.DBus.ObjectManager",
                     "GetManagedObjects");
        if (reply == nullptr && api->connection_get_is_connected(bus.connection)) return;
    }
    if (reply == nullptr) return;
    ReadFirstModem(api, reply, values);
    api->message_unref(reply);
}
