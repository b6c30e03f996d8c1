// The X connection, opened at start on the host's thread: the screen, the window manager, its work
// area, the atoms and extensions, each asked once with its requests sent together.
#include <signal.h>
#include <sys/socket.h>
#include <xcb/shm.h>
#include <xcb/xinput.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/presenters/x11/x11.h"

// Connects to the X server and fills the shared record with what the server offers. X11OpenDisplay
// refuses a screen whose pixels do not fit, then runs three helpers: InternAtoms comes before
// AskWindowManager, which names its properties by those atoms, and AskExtensions follows. The
// screen's size, work area and window manager make the offer from which HostChooseScreen settles
// the device screen. An unreachable or unfit display ends in None with a reason, while an absent
// extension only leaves its feature unused.
X11Presenter x11;

namespace {

struct AtomName {
    X11Atom atom;
    const char* name;
};

// The order of rows is free, as each reply goes to the slot its own row names. InternAtoms takes
// its count from this table, so a new row needs no change there.
const AtomName ATOM_NAMES[] = {
    {.atom = ATOM_WM_PROTOCOLS, .name = "WM_PROTOCOLS"},
    {.atom = ATOM_WM_DELETE_WINDOW, .name = "WM_DELETE_WINDOW"},
    {.atom = ATOM_WM_CHANGE_STATE, .name = "WM_CHANGE_STATE"},
    {.atom = ATOM_WM_STATE, .name = "WM_STATE"},
    {.atom = ATOM_NET_WM_NAME, .name = "_NET_WM_NAME"},
    {.atom = ATOM_NET_WM_PID, .name = "_NET_WM_PID"},
    {.atom = ATOM_NET_WM_ICON, .name = "_NET_WM_ICON"},
    {.atom = ATOM_NET_WM_STATE, .name = "_NET_WM_STATE"},
    {.atom = ATOM_NET_WM_STATE_FULLSCREEN, .name = "_NET_WM_STATE_FULLSCREEN"},
    {.atom = ATOM_NET_WM_STATE_HIDDEN, .name = "_NET_WM_STATE_HIDDEN"},
    {.atom = ATOM_NET_ACTIVE_WINDOW, .name = "_NET_ACTIVE_WINDOW"},
    {.atom = ATOM_NET_SUPPORTING_WM_CHECK, .name = "_NET_SUPPORTING_WM_CHECK"},
    {.atom = ATOM_NET_WORKAREA, .name = "_NET_WORKAREA"},
    {.atom = ATOM_NET_FRAME_EXTENTS, .name = "_NET_FRAME_EXTENTS"},
    {.atom = ATOM_UTF8_STRING, .name = "UTF8_STRING"},
};

// Every request is sent before the first reply is awaited, so the 15 names cost about one round
// trip instead of 15.
void InternAtoms() {
    const size_t count = sizeof ATOM_NAMES / sizeof ATOM_NAMES[0];
    xcb_intern_atom_cookie_t cookies[count];
    for (size_t i = 0; i < count; ++i) {
        const char* name = ATOM_NAMES[i].name;
        // The 0 has the server create a name it does not know yet, so a missing atom means a
        // failed request, not an unknown name.
        cookies[i] = xcb_intern_atom(x11.connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    }
    for (size_t i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x11.connection, cookies[i], nullptr);
        x11.atoms[ATOM_NAMES[i].atom] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
    }
}

// A window manager that follows the desktop conventions names its check window on the root, and
// the work area it leaves to windows.
void AskWindowManager() {
    xcb_window_t root = x11.screen->root;
    // Property lengths are asked in units of 32 bits: 1 here and 4 below, which come back as the 4
    // and 16 bytes tested further on.
    auto check = xcb_get_property(x11.connection, 0, root, x11.atoms[ATOM_NET_SUPPORTING_WM_CHECK], XCB_ATOM_WINDOW, 0, 1);
    auto area = xcb_get_property(x11.connection, 0, root, x11.atoms[ATOM_NET_WORKAREA], XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x11.connection, check, nullptr);
    x11.managed = reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    // The whole screen stands unless a usable work area replaces it.
    x11.workArea = xcb_rectangle_t{0, 0, x11.screen->width_in_pixels, x11.screen->height_in_pixels};
    // Collected even without a window manager, so that the reply does not stay queued in the
    // connection.
    reply = xcb_get_property_reply(x11.connection, area, nullptr);
    // The property lists x, y, width and height for each desktop; only the first desktop's four
    // are read. Under a panel 32 high on a 1920 by 1080 screen they would be 0, 32, 1920 and 1048.
    if (x11.managed && reply && reply->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(reply) == 16) {
        auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        if (values[2] > 0 && values[3] > 0)
            x11.workArea = xcb_rectangle_t{static_cast<int16_t>(values[0]), static_cast<int16_t>(values[1]),
                                           static_cast<uint16_t>(values[2]), static_cast<uint16_t>(values[3])};
    }
    std::free(reply);
}

// Shared pixels by descriptor (MIT-SHM 1.2) and XInput 2.2's touches, where the server has them.
void AskExtensions() {
    // These records belong to XCB's cache and must not be freed, unlike the replies below.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(x11.connection, &xcb_shm_id);
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(x11.connection, &xcb_input_id);
    xcb_shm_query_version_cookie_t shmVersion{};
    xcb_input_xi_query_version_cookie_t inputVersion{};
    // Both version requests go out before either reply is awaited. Their cookies are read only
    // under the same present test that set them.
    if (shm && shm->present) shmVersion = xcb_shm_query_version(x11.connection);
    if (input && input->present) inputVersion = xcb_input_xi_query_version(x11.connection, 2, 2);
    if (shm && shm->present) {
        xcb_shm_query_version_reply_t* reply = xcb_shm_query_version_reply(x11.connection, shmVersion, nullptr);
        // Passes 1.2 and 2.0 but not 1.1; a failed reply counts as no support.
        x11.shm = reply && (reply->major_version > 1 || (reply->major_version == 1 && reply->minor_version >= 2));
        // The server hands out event numbers per extension, so the completion event is known only
        // as an offset from the first.
        x11.shmCompletion = static_cast<uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
        std::free(reply);
    }
    if (input && input->present) {
        xcb_input_xi_query_version_reply_t* reply = xcb_input_xi_query_version_reply(x11.connection, inputVersion, nullptr);
        if (reply && (reply->major_version > 2 || (reply->major_version == 2 && reply->minor_version >= 2)))
            x11.inputOpcode = input->major_opcode;
        std::free(reply);
    }
    // An opcode other than 0 doubles as the sign that XInput 2.2 or later was agreed.
    if (x11.inputOpcode) {
        auto devices = xcb_input_xi_query_device(x11.connection, XCB_INPUT_DEVICE_ALL);
        if (xcb_input_xi_query_device_reply_t* reply = xcb_input_xi_query_device_reply(x11.connection, devices, nullptr)) {
            X11LearnScrollAxes(reply, &x11.scrolling);
            // A touch panel shows no pointer from the start, until a mouse moves.
            x11.pointerHidden = X11HasTouchscreen(reply);
            std::free(reply);
        }
    }
    // Shared pixels are handed over as a descriptor: only through a local socket.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Must come after the version test, which sets the same flag: a server reached over TCP may
    // well offer the extension. A socket whose family cannot be read counts as not local.
    if (getsockname(xcb_get_file_descriptor(x11.connection), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_UNIX)
        x11.shm = false;
}

// Our pixels are 32-bit 0x00RRGGBB: the root's visual must take them as they are.
bool TakesOurPixels(const xcb_screen_t* screen) {
    // Depth alone does not settle it: a 24-bit visual with red in the low byte passes here and is
    // refused by its masks below.
    if (screen->root_depth != 24 && screen->root_depth != 32) return false;
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        // The root's visual is listed under the root's own depth, so the other depths need no
        // search.
        if (depths.data->depth != screen->root_depth) continue;
        for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t* visual = visuals.data;
            if (visual->visual_id == screen->root_visual)
                return visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
        }
    }
    return false;
}

}  // namespace

// The choice is written on every path, first as the one for no display; the reason only when the
// result is None. A size counts as asked only if both numbers are above 0.
HostDisplayKind X11OpenDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why) {
    bool asked = askedWidth > 0 && askedHeight > 0;
    *choice = HostScreenWithoutDisplay(askedWidth, askedHeight);
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        *why = "DISPLAY is not set";
        return HostDisplayKind::None;
    }
    // XCB writes to the server with plain writes: one to a server that has gone must fail and be
    // told as the display going away, not end the program by SIGPIPE. Children get every signal's
    // default back when they start.
    signal(SIGPIPE, SIG_IGN);
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(name, &screenNumber);
    // XCB returns a connection object even when it fails, so the error is asked for separately and
    // the object still has to be released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        *why = std::string("cannot open the X display ") + name;
        return HostDisplayKind::None;
    }
    x11.connection = connection;
    // Sends the extension queries without waiting, so the answers are on their way by the time
    // AskExtensions needs them.
    xcb_prefetch_extension_data(connection, &xcb_shm_id);
    xcb_prefetch_extension_data(connection, &xcb_input_id);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The number comes from the display's name: ":0.1" gives 1, so one step leads to the second
    // screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    x11.screen = screens.data;
    // The reason is put together before the disconnect, because the screen points into setup data
    // that is freed with the connection.
    if (!TakesOurPixels(x11.screen)) {
        *why = "the X display's visual is not 24-bit true colour (depth " + std::to_string(x11.screen->root_depth) + ")";
        x11.unsupported = true;
        xcb_disconnect(connection);
        // The record already holds the connection at this point, so its pointers are cleared to
        // leave none to freed memory.
        x11.connection = nullptr;
        x11.screen = nullptr;
        return HostDisplayKind::None;
    }
    InternAtoms();
    AskWindowManager();
    AskExtensions();
    HostDisplayOffer offer{x11.screen->width_in_pixels, x11.screen->height_in_pixels, x11.workArea.width,
                           x11.workArea.height, x11.managed};
    *choice = HostChooseScreen(offer, askedWidth, askedHeight);
    x11.choice = *choice;
    x11.placement = HostPlacement{choice->zoom, 0, 0};
    // False in one case only: the screen covers the output, a size was asked, and that size was
    // not replaced. An asked 320 by 240 that covers the output thus stays 320 by 240, whatever the
    // window's size.
    x11.screenFollowsWindow = !choice->coverOutput || !asked || choice->replaced;
    return HostDisplayKind::Real;
}

// Tells a display refused for its pixel format from one that could not be opened, since both end
// in None. It means something only after X11OpenDisplay has run.
bool X11DisplayUnsupported() { return x11.unsupported; }

void X11LoseDisplay() { HostDisplayWentAway(); }
