// Whether an X display has a window manager: one that follows the desktop conventions names its
// check window in _NET_SUPPORTING_WM_CHECK on the root, as the X11 presenter asks too. Asked on a
// connection of its own, as SDL's is its own; a display that cannot be asked counts as managed,
// the old default.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/presenters/sdl/sdl_presenter.h"

bool HostX11HasWindowManager() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    bool managed = true;
    xcb_screen_iterator_t screens{};
    if (!xcb_connection_has_error(connection)) {
        screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    }
    if (screens.rem) {
        // Only an existing atom: asking must not create it.
        const char* NAME = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(NAME)), NAME), nullptr);
        managed = false;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, screens.data->root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            managed = reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) == 4;
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return managed;
}
