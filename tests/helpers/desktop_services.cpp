// Stand-ins for the session's desktop services, for the tests of how programs are started:
//   desktop_services ADDRESS notifications OUT: owns org.freedesktop.Notifications and writes a
//     line "app|summary|body" to OUT for each Notify;
//   desktop_services ADDRESS application NAME OUT: owns NAME and writes "Activate" or
//     "Open URI..." to OUT for each call of org.freedesktop.Application, as a D-Bus activated
//     application does.
// ADDRESS "-" is the bus that started it (DBUS_STARTER_ADDRESS). Prints "ready" once it owns
// the name, and answers every call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/state/dbus.h"
#include "tests/helpers/bus_service.h"

namespace {

const DBusApi* api = nullptr;

// The strings among a message's first arguments, in order ("" for other types).
std::string Strings(DBusMessage* message, int count, const char* separator) {
    std::string text;
    DBusMessageIter args;
    if (!api->message_iter_init(message, &args)) return text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += separator;
        if (api->message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) {
            const char* value = nullptr;
            api->message_iter_get_basic(&args, &value);
            text += value;
        } else if (api->message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
            DBusMessageIter items;
            api->message_iter_recurse(&args, &items);
            for (; api->message_iter_get_arg_type(&items) == DBUS_TYPE_STRING; api->message_iter_next(&items)) {
                const char* value = nullptr;
                api->message_iter_get_basic(&items, &value);
                text += std::string(" ") + value;
            }
        }
        if (!api->message_iter_next(&args)) break;
    }
    return text;
}

void Append(const char* file, const std::string& line) {
    FILE* out = std::fopen(file, "a");
    if (out == nullptr) return;
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 2 ? argv[2] : "";
    if (!((mode == "notifications" && argc == 4) || (mode == "application" && argc == 5))) {
        std::fprintf(stderr, "usage: desktop_services ADDRESS notifications OUT | ADDRESS application NAME OUT\n");
        return 2;
    }
    api = HostDBus();
    if (api == nullptr) return 1;
    const char* address = std::strcmp(argv[1], "-") == 0 ? std::getenv("DBUS_STARTER_ADDRESS") : argv[1];
    if (address == nullptr) return 1;
    const char* name = mode == "notifications" ? "org.freedesktop.Notifications" : argv[3];
    const char* out = argv[argc - 1];
    DBusConnection* connection = OwnBusName(api, address, name, "desktop_services");
    if (connection == nullptr) return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    while (api->connection_read_write(connection, -1)) {
        while (DBusMessage* message = api->connection_pop_message(connection)) {
            DBusMessage* reply = nullptr;
            if (mode == "notifications" && api->message_is_method_call(message, "org.freedesktop.Notifications", "Notify")) {
                // app_name, replaces_id, app_icon, summary, body
                DBusMessageIter args;
                std::string line;
                if (api->message_iter_init(message, &args)) {
                    for (int i = 0; i < 5; ++i) {
                        if (api->message_iter_get_arg_type(&args) == DBUS_TYPE_STRING && i != 2) {
                            const char* value = nullptr;
                            api->message_iter_get_basic(&args, &value);
                            if (!line.empty()) line += "|";
                            line += value;
                        }
                        api->message_iter_next(&args);
                    }
                }
                Append(out, line);
                reply = api->message_new_method_return(message);
                uint32_t id = 1;
                DBusMessageIter answer;
                api->message_iter_init_append(reply, &answer);
                api->message_iter_append_basic(&answer, DBUS_TYPE_UINT32, &id);
            } else if (mode == "application" &&
                       (api->message_is_method_call(message, "org.freedesktop.Application", "Activate") ||
                        api->message_is_method_call(message, "org.freedesktop.Application", "Open"))) {
                bool open = api->message_is_method_call(message, "org.freedesktop.Application", "Open");
                Append(out, open ? "Open" + Strings(message, 1, "") : "Activate");
                reply = api->message_new_method_return(message);
            }
            SendMessage(api, connection, reply);
            api->message_unref(message);
        }
        if (!api->connection_get_is_connected(connection)) break;
    }
    CloseBus(api, connection);
    return 0;
}
