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

namespace {

const DBusApi* api = nullptr;

void Append(DBusMessageIter* iter, int type, const void* value) { api->message_iter_append_basic(iter, type, value); }

void AppendString(DBusMessageIter* iter, const char* text) { Append(iter, DBUS_TYPE_STRING, &text); }

// Opens "{sv}" with the name and a variant of the signature; the caller fills the variant.
void OpenProperty(DBusMessageIter* dict, const char* name, const char* signature, DBusMessageIter* entry,
                  DBusMessageIter* variant) {
    api->message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    AppendString(entry, name);
    api->message_iter_open_container(entry, DBUS_TYPE_VARIANT, signature, variant);
}

void CloseProperty(DBusMessageIter* dict, DBusMessageIter* entry, DBusMessageIter* variant) {
    api->message_iter_close_container(entry, variant);
    api->message_iter_close_container(dict, entry);
}

void OpenInterface(DBusMessageIter* interfaces, const char* name, DBusMessageIter* entry, DBusMessageIter* dict) {
    api->message_iter_open_container(interfaces, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    AppendString(entry, name);
    api->message_iter_open_container(entry, DBUS_TYPE_ARRAY, "{sv}", dict);
}

void CloseInterface(DBusMessageIter* interfaces, DBusMessageIter* entry, DBusMessageIter* dict) {
    api->message_iter_close_container(entry, dict);
    api->message_iter_close_container(interfaces, entry);
}

uint32_t percent = 60;

void AppendModems(DBusMessage* reply, bool odd) {
    DBusMessageIter root, objects, object, interfaces, iface, dict, entry, variant, fields;
    api->message_iter_init_append(reply, &root);
    api->message_iter_open_container(&root, DBUS_TYPE_ARRAY, "{oa{sa{sv}}}", &objects);
    api->message_iter_open_container(&objects, DBUS_TYPE_DICT_ENTRY, nullptr, &object);
    const char* path = "/org/freedesktop/ModemManager1/Modem/0";
    Append(&object, DBUS_TYPE_OBJECT_PATH, &path);
    api->message_iter_open_container(&object, DBUS_TYPE_ARRAY, "{sa{sv}}", &interfaces);

    OpenInterface(&interfaces, "org.freedesktop.ModemManager1.Modem", &iface, &dict);
    int32_t state = 11;  // registered
    OpenProperty(&dict, "State", "i", &entry, &variant);
    Append(&variant, DBUS_TYPE_INT32, &state);
    CloseProperty(&dict, &entry, &variant);
    dbus_bool_t recent = 1;
    if (odd) {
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
        Append(&variant, DBUS_TYPE_INT32, &state);
    } else {
        OpenProperty(&dict, "OperatorName", "s", &entry, &variant);
        AppendString(&variant, "Tarvel Mobile");
    }
    CloseProperty(&dict, &entry, &variant);
    CloseInterface(&interfaces, &iface, &dict);

    api->message_iter_close_container(&object, &interfaces);
    api->message_iter_close_container(&objects, &object);
    api->message_iter_close_container(&root, &objects);
}

DBusMessage* CallBus(DBusConnection* connection, const char* method, const char* name) {
    DBusMessage* call =
        api->message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method);
    if (name != nullptr) {
        DBusMessageIter args;
        api->message_iter_init_append(call, &args);
        AppendString(&args, name);
        uint32_t doNotQueue = 4;
        Append(&args, DBUS_TYPE_UINT32, &doNotQueue);
    }
    DBusError error;
    api->error_init(&error);
    DBusMessage* reply = api->connection_send_with_reply_and_block(connection, call, 10000, &error);
    if (reply == nullptr) std::fprintf(stderr, "modem_service: %s: %s\n", method, error.message ? error.message : "");
    api->error_free(&error);
    api->message_unref(call);
    return reply;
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
    DBusError error;
    api->error_init(&error);
    DBusConnection* connection = api->connection_open_private(argv[1], &error);
    api->error_free(&error);
    if (connection == nullptr) return 1;
    DBusMessage* hello = CallBus(connection, "Hello", nullptr);
    if (hello == nullptr) return 1;
    api->message_unref(hello);
    DBusMessage* owned = CallBus(connection, "RequestName", "org.freedesktop.ModemManager1");
    if (owned == nullptr) return 1;
    DBusMessageIter result;
    uint32_t code = 0;
    if (api->message_iter_init(owned, &result) && api->message_iter_get_arg_type(&result) == DBUS_TYPE_UINT32) {
        api->message_iter_get_basic(&result, &code);
    }
    api->message_unref(owned);
    if (code != 1) return 1;  // not the primary owner
    std::printf("ready\n");
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    bool answered = false, changed = false;
    Clock::time_point firstAnswer;
    while (api->connection_read_write(connection, mode == "changing" && !changed ? 50 : -1)) {
        if (answered && !changed && Clock::now() - firstAnswer > std::chrono::milliseconds(500)) {
            changed = true;
            percent = 80;
            DBusMessage* signal = api->message_new_signal("/org/freedesktop/ModemManager1/Modem/0",
                                                          "org.freedesktop.DBus.Properties", "PropertiesChanged");
            DBusMessageIter args, dict, invalidated;
            api->message_iter_init_append(signal, &args);
            AppendString(&args, "org.freedesktop.ModemManager1.Modem");
            api->message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
            api->message_iter_close_container(&args, &dict);
            api->message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &invalidated);
            api->message_iter_close_container(&args, &invalidated);
            api->connection_send(connection, signal, nullptr);
            api->connection_flush(connection);
            api->message_unref(signal);
        }
        while (DBusMessage* message = api->connection_pop_message(connection)) {
            DBusMessage* reply = nullptr;
            if (api->message_is_method_call(message, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects")) {
                if (mode == "slow") usleep(1500 * 1000);
                reply = api->message_new_method_return(message);
                AppendModems(reply, mode == "odd");
                if (!answered) firstAnswer = Clock::now();
                answered = true;
            }
            if (reply != nullptr) {
                api->connection_send(connection, reply, nullptr);
                api->connection_flush(connection);
                api->message_unref(reply);
            }
            api->message_unref(message);
        }
        if (!api->connection_get_is_connected(connection)) break;
    }
    api->connection_close(connection);
    api->connection_unref(connection);
    return 0;
}
