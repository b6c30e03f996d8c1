/*
 * Tells the desktop through X client messages that a program is starting and, later, that the
 * start is over. HostBeginStartupNotice makes an id, broadcasts a "new:" message and returns the
 * id, which the caller hands to HostEndStartupNotice for the matching "remove:". Each call opens
 * and closes its own connection, so only the id and the start counter carry over. Without a usable
 * display the id is empty, and ending an empty id does nothing.
 */
#include "startup_notice.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Keeps the ids of this process apart even when one program is started twice at the same server
// time.
std::atomic<unsigned> startCount{0};

struct Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;  // the messages' sender, as the protocol asks
    int screen = 0;
    ~Connection() {
        // Also runs after a failed Open: xcb_connect returns an object even on error, and that
        // must be released too.
        if (connection == nullptr) return;
        if (window != 0) xcb_destroy_window(connection, window);
        xcb_flush(connection);
        xcb_disconnect(connection);
    }
};

bool Open(Connection* x) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == 0) return false;
    x->connection = xcb_connect(display, &x->screen);
    if (xcb_connection_has_error(x->connection)) return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x->connection));
    // The server lists its screens in order; this steps to the one that the display name selects.
    for (int i = 0; i < x->screen && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return false;
    x->root = screens.data->root;
    x->window = xcb_generate_id(x->connection);
    // Without this mask the server would not report property changes to us, and ServerTime would
    // wait for an event that never comes.
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x->connection, XCB_COPY_FROM_PARENT, x->window, x->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return true;
}

xcb_atom_t Atom(Connection* x, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x->connection, xcb_intern_atom(x->connection, 0, std::strlen(name), name), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The server's time now: an empty append to a property of our window comes back with it.
uint32_t ServerTime(Connection* x) {
    xcb_change_property(x->connection, XCB_PROP_MODE_APPEND, x->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(x->connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(x->connection)) {
        bool property = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
        uint32_t time = property ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (property) return time;
    }
    return 0;
}

std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        // The value say "hi" is sent as "say \"hi\"".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The message with its closing NUL, 20 bytes to an event: the first of type BEGIN, the rest INFO.
void Broadcast(Connection* x, const std::string& message) {
    xcb_atom_t begin = Atom(x, "_NET_STARTUP_INFO_BEGIN"), more = Atom(x, "_NET_STARTUP_INFO");
    const size_t length = message.size() + 1;
    // A message of 45 characters is 46 bytes with its NUL and goes out as 20, 20 and 6; the rest
    // of the last event stays zero.
    for (size_t at = 0; at < length; at += 20) {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = x->window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, message.c_str() + at, length - at < 20 ? length - at : 20);
        xcb_send_event(x->connection, 0, x->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    // Answered only once the server has sent them on: a connection closed at once may lose them.
    std::free(xcb_get_input_focus_reply(x->connection, xcb_get_input_focus(x->connection), nullptr));
}

}  // namespace

std::string HostBeginStartupNotice(const std::string& name, const std::string& binary, const std::string& icon) {
    Connection x;
    if (!Open(&x)) return {};
    char host[256] = "";
    // One byte less than the buffer, so a cut host name still ends in NUL.
    gethostname(host, sizeof host - 1);
    std::string base = binary.substr(binary.rfind('/') + 1);
    for (char& c : base)
        if (c == ' ' || c == '_') c = '-';
    // The counter and the server's time close the id, as in "-0_TIME12345".
    std::string id = "tarvel-" + std::to_string(getpid()) + "-" + host + "-" + base + "-" +
                     std::to_string(startCount++) + "_TIME" + std::to_string(ServerTime(&x));
    std::string message = "new: ID=" + Quoted(id) + " NAME=" + Quoted(name) + " SCREEN=" + std::to_string(x.screen);
    if (!binary.empty()) message += " BIN=" + Quoted(base);
    if (!icon.empty()) message += " ICON=" + Quoted(icon);
    Broadcast(&x, message);
    return id;
}

void HostEndStartupNotice(const std::string& id) {
    Connection x;
    if (id.empty() || !Open(&x)) return;
    Broadcast(&x, "remove: ID=" + Quoted(id));
}
