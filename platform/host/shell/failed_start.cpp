#include "failed_start.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/host/state/dbus.h"

namespace {

std::mutex telling;  // the window thread and a D-Bus activation's thread may both tell

// org.freedesktop.Notifications Notify (susssasa{sv}i), sent without waiting for its answer: a
// slow or absent service never holds up the caller, and the bus may start one that is installed.
void SendNotification(const std::string& summary, const std::string& body) {
    std::string address = HostSessionBusAddress();
    if (address.empty()) return;
    const DBusApi* api = HostDBus();
    if (api == nullptr) return;
    HostBusConnection bus;
    if (!HostBusConnect(api, &bus, address)) return;
    DBusMessage* call = api->message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
    if (call != nullptr) {
        DBusMessageIter args, actions, hints;
        api->message_iter_init_append(call, &args);
        const char* appName = program_invocation_short_name;
        uint32_t replaces = 0;
        const char* icon = "dialog-error";
        const char* summaryText = summary.c_str();
        const char* bodyText = body.c_str();
        int32_t expires = -1;
        api->message_iter_append_basic(&args, DBUS_TYPE_STRING, &appName);
        api->message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces);
        api->message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon);
        api->message_iter_append_basic(&args, DBUS_TYPE_STRING, &summaryText);
        api->message_iter_append_basic(&args, DBUS_TYPE_STRING, &bodyText);
        api->message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions);
        api->message_iter_close_container(&args, &actions);
        api->message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
        api->message_iter_close_container(&args, &hints);
        api->message_iter_append_basic(&args, DBUS_TYPE_INT32, &expires);
        api->connection_send(bus.connection, call, nullptr);
        api->connection_flush(bus.connection);
        api->message_unref(call);
    }
    HostBusDisconnect(api, &bus);
}

// Notification bodies are read as simple markup by many services.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

}  // namespace

void HostTellFailedStart(const std::string& title, const std::string& reason) {
    std::lock_guard<std::mutex> guard(telling);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", program_invocation_short_name, title.c_str(), reason.c_str());
    SendNotification("Cannot start " + title, Escaped(reason));
}
