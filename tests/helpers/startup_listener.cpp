// Listens on an X display's root window for startup notification messages, as a desktop does:
// startup_listener OUT writes each whole message ("new: ID=..." or "remove: ...") as a line to
// OUT. Prints "ready" once it listens.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Passing 0 for only_if_exists makes the server create the name if no client has used it yet, so
// the listener may start before the programs it listens to. A failed request gives no reply and
// yields XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: startup_listener OUT\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display name may pick a screen other than the first, so the iterator is stepped on to
    // that one.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    xcb_window_t root = screens.data->root;
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // Waiting for these replies also puts the event mask in place: the server handles requests in
    // order, so by the time "ready" is printed no later message can be missed.
    xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN"), more = Atom(connection, "_NET_STARTUP_INFO");
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<xcb_window_t, std::string> pending;  // by sender
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit of response_type marks an event sent by another client, as these messages
        // are, so it is masked off before comparing.
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->format == 8 && (message->type == begin || message->type == more)) {
                std::string& text = pending[message->window];
                if (message->type == begin) text.clear();
                const char* bytes = reinterpret_cast<const char*>(message->data.data8);
                size_t n = strnlen(bytes, 20);
                text.append(bytes, n);
                // A chunk carries up to 20 bytes, and a NUL inside it ends the message. A text of
                // 25 bytes comes as 20 and then 5; one of exactly 20 needs a further chunk that
                // starts with NUL.
                if (n < 20) {
                    if (FILE* out = std::fopen(argv[1], "a")) {
                        std::fprintf(out, "%s\n", text.c_str());
                        std::fclose(out);
                    }
                    pending.erase(message->window);
                }
            }
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
