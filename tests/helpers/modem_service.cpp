// A stand-in ModemManager for the state tests: owns org.freedesktop.ModemManager1 on the bus at
// argv[1] and answers GetManagedObjects with one modem. argv[2] picks the answer: "modem" (signal
// 60 %, operator "Tarvel Mobile"), "odd" (the same properties with the wrong types), "slow"
// (the good answer, long after any caller has given up) or "changing" (60 %, then half a second
// after the first answer 80 %, told with PropertiesChanged). Prints "ready" once it owns the name.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/state/dbus.h"
#include "tests/helpers/bus_service.h"

namespace {

// Set once in main before the name is claimed; the helpers below use it unchecked.
const DBusApi* api = nullptr;

// value is the address of the datum, not the datum: for strings and object paths that means a
// pointer to the char pointer.
void Append(DBusMessageIter* iter, int type, const void* value) { api->message_iter_append_basic(iter, type, value); }

void AppendString(DBusMessageIter* iter, const char* text) { Append(iter, DBUS_TYPE_STRING, &text); }

// Opens "{sv}" with the name and a variant of the signature; the caller fills the variant.
void OpenProperty(DBusMessageIter* dict, const char* name, const char* signature, DBusMessageIter* entry,
                  DBusMessageIter* variant) {
    // A dict entry takes no signature of its own, hence nullptr, while a variant must name the
    // type it will hold. What the caller appends has to match that signature.
    api->message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    AppendString(entry, name);
    api->message_iter_open_container(entry, DBUS_TYPE_VARIANT, signature, variant);
}

void CloseProperty(DBusMessageIter* dict, DBusMessageIter* entry, DBusMessageIter* variant) {
    // Containers close innermost first: the variant inside the entry, then the entry inside the
    // dict.
    api->message_iter_close_container(entry, variant);
    api->message_iter_close_container(dict, entry);
}

// Leaves the "{sv}" array open in dict for OpenProperty calls; CloseInterface must follow once the
// last property is closed.
void OpenInterface(DBusMessageIter* interfaces, const char* name, DBusMessageIter* entry, DBusMessageIter* dict) {
    api->message_iter_open_container(interfaces, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    AppendString(entry, name);
    api->message_iter_open_container(entry, DBUS_TYPE_ARRAY, "{sv}", dict);
}

void CloseInterface(DBusMessageIter* interfaces, DBusMessageIter* entry, DBusMessageIter* dict) {
    api->message_iter_close_container(entry, dict);
    api->message_iter_close_container(interfaces, entry);
}

// Read afresh for each answer, so a change made in main shows up in the next GetManagedObjects
// reply.
uint32_t percent = 60;

// Builds a{oa{sa{sv}}}: object path to interface name to property name to variant. The iterators
// are reused from one property or interface to the next, which works because each is closed before
// the next one opens.
void AppendModems(DBusMessage* reply, bool odd) {
    DBusMessageIter root, objects, object, interfaces, iface, dict, entry, variant, fields;
    api->message_iter_init_append(reply, &root);
    api->message_iter_open_container(&root, DBUS_TYPE_ARRAY, "{oa{sa{sv}}}", &objects);
    api->message_iter_open_container(&objects, DBUS_TYPE_DICT_ENTRY, nullptr, &object);
    const char* path = "/org/freedesktop/ModemManager1/Modem/0";
    Append(&object, DBUS_TYPE_OBJECT_PATH, &path);
    api->message_iter_open_container(&object, DBUS_TYPE_ARRAY, "{sa{sv}}", &interfaces);

    OpenInterface(&interfaces, "org.freedesktop.ModemManager1.Modem", &iface, &dict);
    // Sent as an int32 in both forms, so the odd answer still has one well-typed property.
    int32_t state = 11;  // registered
    OpenProperty(&dict, "State", "i", &entry, &variant);
    Append(&variant, DBUS_TYPE_INT32, &state);
    CloseProperty(&dict, &entry, &variant);
    dbus_bool_t recent = 1;
    if (odd) {
        // A bare number where the good answer has a struct of number and flag, so a reader that
        // recurses without checking the type trips here.
        OpenProperty(&dict, "SignalQuality", "u", &entry, &variant);
        Append(&variant, DBUS_TYPE_UINT32, &percent);
    } else {
        OpenProperty(&dict, "SignalQuality", "(ub)", &entry, &variant);
        api->message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &fields);
        Append(&fields, DBUS_TYPE_UINT32, &percent);
        Append(&fields, DBUS_TYPE_BOOLEAN, &recent);
        api->message_iter_close_container(&variant, &fields);
    }
    CloseProperty(&dict, &entry, &variant);
    CloseInterface(&interfaces, &iface, &dict);

    OpenInterface(&interfaces, "org.freedesktop.ModemManager1.Modem.Modem3gpp", &iface, &dict);
    if (odd) {
        OpenProperty(&dict, "OperatorName", "i", &entry, &variant);
        // The state number 11 stands in for the name, giving an integer where a string is
        // expected.
        Append(&variant, DBUS_TYPE_INT32, &state);
    } else {
        OpenProperty(&dict, "OperatorName", "s", &entry, &variant);
        AppendString(&variant, "Tarvel Mobile");
    }
    CloseProperty(&dict, &entry, &variant);
    CloseInterface(&interfaces, &iface, &dict);

    // Unwinds the outer three levels in the reverse of the order they were opened; the reply is
    // complete only after the last.
    api->message_iter_close_container(&object, &interfaces);
    api->message_iter_close_container(&objects, &object);
    api->message_iter_close_container(&root, &objects);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: modem_service ADDRESS modem|odd|slow|changing\n");
        return 2;
    }
    api = HostDBus();
    if (api == nullptr) {
        std::fprintf(stderr, "modem_service: no libdbus\n");
        return 1;
    }
    const std::string mode = argv[2];
    DBusConnection* connection = OwnBusName(api, argv[1], "org.freedesktop.ModemManager1", "modem_service");
    if (connection == nullptr) return 1;
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a waiting parent would not see the line
    // while the loop below blocks.
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    bool answered = false, changed = false;
    Clock::time_point firstAnswer;
    // Waiting without limit would sleep through the moment of the change when no message arrives,
    // so "changing" wakes every 50 ms until it has happened and then blocks like the others.
    while (api->connection_read_write(connection, mode == "changing" && !changed ? 50 : -1)) {
        if (answered && !changed && Clock::now() - firstAnswer > std::chrono::milliseconds(500)) {
            changed = true;
            // Raised before the signal goes out, so a caller that asks again on hearing it gets 80
            // and not 60.
            percent = 80;
            DBusMessage* signal = api->message_new_signal("/org/freedesktop/ModemManager1/Modem/0",
                                                          "org.freedesktop.DBus.Properties", "PropertiesChanged");
            DBusMessageIter args, dict, invalidated;
            api->message_iter_init_append(signal, &args);
            AppendString(&args, "org.freedesktop.ModemManager1.Modem");
            // Both the changed properties and the invalidated names are left empty: the signal
            // says only that the Modem interface changed, and the new value has to be fetched with
            // GetManagedObjects.
            api->message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
            api->message_iter_close_container(&args, &dict);
            api->message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &invalidated);
            api->message_iter_close_container(&args, &invalidated);
            SendMessage(api, connection, signal);
        }
        // One read can queue several messages, so the queue is emptied before blocking again.
        while (DBusMessage* message = api->connection_pop_message(connection)) {
            DBusMessage* reply = nullptr;
            if (api->message_is_method_call(message, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects")) {
                // Holds up the whole loop for 1.5 s; calls that arrive meanwhile wait their turn.
                if (mode == "slow") usleep(1500 * 1000);
                reply = api->message_new_method_return(message);
                AppendModems(reply, mode == "odd");
                // The clock starts at the first answer and later ones don't move it: answers at 0
                // and 400 ms still let the change come just after 500 ms.
                if (!answered) firstAnswer = Clock::now();
                answered = true;
            }
            // reply is still null for other messages, and then nothing is sent.
            SendMessage(api, connection, reply);
            api->message_unref(message);
        }
        if (!api->connection_get_is_connected(connection)) break;
    }
    CloseBus(api, connection);
    return 0;
}
