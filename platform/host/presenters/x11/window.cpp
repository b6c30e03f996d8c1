// The window: made where our first window is shown, with what the window manager and the task bar
// read of it (class, process, icon, protocols), mapped with its first frame, and its cursors.
#include <unistd.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/internal/utf.h"
#include "platform/host/presenters/identity.h"
#include "platform/host/presenters/x11/x11.h"

namespace {

// The cursor font's watch (its glyph 150, and the mask after it).
const uint16_t CURSOR_WATCH = 150;

void SetProperty(xcb_atom_t property, xcb_atom_t type, uint8_t format, uint32_t count, const void* data) {
    xcb_change_property(x11.connection, XCB_PROP_MODE_REPLACE, x11.window, property, type, format, count, data);
}

// What a task bar ties to the desktop entry: the class, the process and its machine, the icon.
void SetIdentity() {
    std::string id = HostDesktopId();
    // WM_CLASS is the instance and the class, each ended by a zero.
    std::string both = id + '\0' + id + '\0';
    SetProperty(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(both.size()), both.data());
    uint32_t pid = static_cast<uint32_t>(getpid());
    SetProperty(x11.atoms[ATOM_NET_WM_PID], XCB_ATOM_CARDINAL, 32, 1, &pid);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        SetProperty(XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, static_cast<uint32_t>(std::strlen(host)), host);
    xcb_atom_t protocols[] = {x11.atoms[ATOM_WM_DELETE_WINDOW]};
    SetProperty(x11.atoms[ATOM_WM_PROTOCOLS], XCB_ATOM_ATOM, 32, 1, protocols);
    // The icon at the sizes task bars draw, each its width, its height and its pixels.
    std::vector<uint32_t> icon;
    for (int size : {16, 32, 48}) {
        std::vector<uint32_t> pixels = HostIconPixels(size);
        if (pixels.empty()) continue;
        icon.push_back(static_cast<uint32_t>(size));
        icon.push_back(static_cast<uint32_t>(size));
        icon.insert(icon.end(), pixels.begin(), pixels.end());
    }
    if (!icon.empty()) SetProperty(x11.atoms[ATOM_NET_WM_ICON], XCB_ATOM_CARDINAL, 32, static_cast<uint32_t>(icon.size()), icon.data());
}

}  // namespace

// Where the manager should put the window, the smallest size it may be given, and, at a zoom
// above 1, sizes in whole device pixels: the screen follows the window in steps of the zoom.
void X11SetNormalHints(int x, int y, int width, int height) {
    // The flags, the position and size of old, then min size, max size, increments, aspects, base, gravity.
    uint32_t hints[18] = {};
    const uint32_t POSITION = 1 << 2, SIZE = 1 << 3, MIN_SIZE = 1 << 4, RESIZE_INC = 1 << 6, BASE_SIZE = 1 << 8;
    hints[0] = POSITION | SIZE;
    hints[1] = static_cast<uint32_t>(x);
    hints[2] = static_cast<uint32_t>(y);
    hints[3] = static_cast<uint32_t>(width);
    hints[4] = static_cast<uint32_t>(height);
    if (!x11.choice.coverOutput) {
        int zoom = x11.placement.zoom;
        hints[0] |= MIN_SIZE;
        hints[5] = hints[6] = static_cast<uint32_t>(120 * zoom);
        if (zoom > 1) {
            hints[0] |= RESIZE_INC | BASE_SIZE;
            hints[9] = hints[10] = static_cast<uint32_t>(zoom);
        }
    }
    SetProperty(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
}

namespace {

// Touches as touches, not as a pointer made up from them; where a device scrolls smoothly, the
// pointer's buttons and moves through XInput 2 too (they then replace its core events).
void SelectInput() {
    if (!x11.inputOpcode) return;
    uint32_t mask = XCB_INPUT_XI_EVENT_MASK_TOUCH_BEGIN | XCB_INPUT_XI_EVENT_MASK_TOUCH_UPDATE |
                    XCB_INPUT_XI_EVENT_MASK_TOUCH_END;
    if (!x11.scrolling.axes.empty())
        mask |= XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE |
                XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED;
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    xcb_input_xi_select_events(x11.connection, x11.window, 1, &selection.head);
}

}  // namespace

bool X11OpenWindow() {
    if (x11.window) return true;
    if (x11.failed || !x11.connection) return false;
    xcb_screen_t* screen = x11.screen;
    int sw, sh;
    HostScreenSize(&sw, &sh);
    int width = sw * x11.placement.zoom, height = sh * x11.placement.zoom;
    int x = x11.workArea.x + std::max(0, x11.workArea.width - width) / 2;
    int y = x11.workArea.y + std::max(0, x11.workArea.height - height) / 2;
    if (x11.choice.coverOutput) {
        // Without a window manager nobody would honour a full-screen request: the window is put there.
        x = y = 0;
        width = screen->width_in_pixels;
        height = screen->height_in_pixels;
    }
    x11.window = xcb_generate_id(x11.connection);
    uint32_t values[] = {
        screen->black_pixel,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE |
            XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
            XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_PROPERTY_CHANGE,
    };
    xcb_create_window(x11.connection, XCB_COPY_FROM_PARENT, x11.window, screen->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    x11.width = width;
    x11.height = height;
    SetIdentity();
    X11SetNormalHints(x, y, width, height);
    X11SetTitle(u"Tarvel");
    if (x11.choice.coverOutput && x11.managed) {
        xcb_atom_t state[] = {x11.atoms[ATOM_NET_WM_STATE_FULLSCREEN]};
        SetProperty(x11.atoms[ATOM_NET_WM_STATE], XCB_ATOM_ATOM, 32, 1, state);
    }
    SelectInput();
    x11.gc = xcb_generate_id(x11.connection);
    uint32_t noExposures[] = {0};
    xcb_create_gc(x11.connection, x11.gc, x11.window, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    X11SizeBuffer(width, height);
    x11.thread = std::this_thread::get_id();
    x11.fresh = true;
    if (HCURSOR cursor = HostCurrentCursor()) x11.wantWait = cursor == reinterpret_cast<HCURSOR>(IDC_WAIT);
    HostMarkScreenDirty();
    return true;
}

void X11SetTitle(const std::u16string& title) {
    std::string text = HostToUtf8(title.c_str());
    SetProperty(x11.atoms[ATOM_NET_WM_NAME], x11.atoms[ATOM_UTF8_STRING], 8, static_cast<uint32_t>(text.size()), text.data());
    SetProperty(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, static_cast<uint32_t>(text.size()), text.data());
}

// Shown with its first frame: never an empty window on the screen. The frame follows once the
// server has mapped it (a drawing before that is lost).
void X11MapWindow() {
    xcb_map_window(x11.connection, x11.window);
    xcb_flush(x11.connection);
    x11.mapped = true;
    if (xcb_generic_event_t* map = X11WaitForEvent(XCB_MAP_NOTIFY)) std::free(map);
    x11.fresh = true;
    if (!x11.choice.coverOutput) X11FitFrameInWorkArea();
}

// The manager's frame comes on top of the zoomed screen: a zoom at which the framed window would
// not fit the work area whole is lowered, and a window put partly outside it goes into its middle.
void X11FitFrameInWorkArea() {
    if (!x11.managed || x11.fitted) return;
    auto extents = xcb_get_property(x11.connection, 0, x11.window, x11.atoms[ATOM_NET_FRAME_EXTENTS], XCB_ATOM_CARDINAL, 0, 4);
    auto geometry = xcb_get_geometry(x11.connection, x11.window);
    auto where = xcb_translate_coordinates(x11.connection, x11.window, x11.screen->root, 0, 0);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x11.connection, extents, nullptr);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(x11.connection, geometry, nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(x11.connection, where, nullptr);
    if (reply && size && origin && reply->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(reply) == 16) {
        x11.fitted = true;
        auto* frame = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        int left = static_cast<int>(frame[0]), right = static_cast<int>(frame[1]);
        int top = static_cast<int>(frame[2]), bottom = static_cast<int>(frame[3]);
        const xcb_rectangle_t& usable = x11.workArea;
        HostDisplayOffer framed{usable.width, usable.height, usable.width - left - right, usable.height - top - bottom, true};
        int sw = HostScreenWidth(), sh = HostScreenHeight();
        HostScreenChoice choice = HostChooseScreen(framed, sw, sh);
        int width = size->width, height = size->height;
        if (!choice.replaced && choice.zoom < x11.placement.zoom) {
            x11.placement.zoom = x11.choice.zoom = choice.zoom;
            width = sw * choice.zoom;
            height = sh * choice.zoom;
            uint32_t values[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
            xcb_configure_window(x11.connection, x11.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            X11SetNormalHints(origin->dst_x, origin->dst_y, width, height);
        }
        int x = origin->dst_x, y = origin->dst_y;
        if (x - left < usable.x || y - top < usable.y || x + width + right > usable.x + usable.width ||
            y + height + bottom > usable.y + usable.height) {
            int32_t values[] = {usable.x + left + std::max(0, usable.width - left - right - width) / 2,
                                usable.y + top + std::max(0, usable.height - top - bottom - height) / 2};
            xcb_configure_window(x11.connection, x11.window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        }
    }
    std::free(reply);
    std::free(size);
    std::free(origin);
}

static xcb_cursor_t BlankCursor() {
    // A cursor of one pixel whose mask shows nothing.
    xcb_pixmap_t pixmap = xcb_generate_id(x11.connection);
    xcb_create_pixmap(x11.connection, 1, pixmap, x11.window, 1, 1);
    xcb_gcontext_t clear = xcb_generate_id(x11.connection);
    uint32_t zero[] = {0};
    xcb_create_gc(x11.connection, clear, pixmap, XCB_GC_FOREGROUND, zero);
    xcb_rectangle_t all{0, 0, 1, 1};
    xcb_poly_fill_rectangle(x11.connection, pixmap, clear, 1, &all);
    xcb_free_gc(x11.connection, clear);
    xcb_cursor_t cursor = xcb_generate_id(x11.connection);
    xcb_create_cursor(x11.connection, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(x11.connection, pixmap);
    return cursor;
}

static xcb_cursor_t WatchCursor() {
    xcb_font_t font = xcb_generate_id(x11.connection);
    xcb_open_font(x11.connection, font, 6, "cursor");
    xcb_cursor_t cursor = xcb_generate_id(x11.connection);
    xcb_create_glyph_cursor(x11.connection, cursor, font, font, CURSOR_WATCH, CURSOR_WATCH + 1, 0, 0, 0, 0xFFFF,
                            0xFFFF, 0xFFFF);
    xcb_close_font(x11.connection, font);
    return cursor;
}

// The cursor the program asked for last, set when the screen is next shown or the loop waits: a
// wait cursor set and cleared within one step is never made. A touch panel shows none; no cursor
// of ours is the arrow of the window below.
void X11ApplyCursor() {
    xcb_cursor_t wanted = XCB_NONE;
    if (x11.pointerHidden) wanted = x11.blank ? x11.blank : (x11.blank = BlankCursor());
    else if (x11.wantWait) wanted = x11.watch ? x11.watch : (x11.watch = WatchCursor());
    if (wanted == x11.appliedCursor) return;
    xcb_change_window_attributes(x11.connection, x11.window, XCB_CW_CURSOR, &wanted);
    x11.appliedCursor = wanted;
}

// A touch panel needs no pointer: hidden at the first touch until a mouse moves.
void X11NotePointing(bool touch) {
    if (touch == x11.pointerHidden) return;
    x11.pointerHidden = touch;
    X11ApplyCursor();
}

void X11CloseWindow() {
    if (!x11.connection) return;
    if (x11.window) {
        X11DropBuffer();
        X11DropKeys();
        xcb_free_gc(x11.connection, x11.gc);
        xcb_destroy_window(x11.connection, x11.window);
        if (x11.blank) xcb_free_cursor(x11.connection, x11.blank);
        if (x11.watch) xcb_free_cursor(x11.connection, x11.watch);
        x11.window = x11.gc = x11.blank = x11.watch = 0;
    }
    for (xcb_generic_event_t* event : x11.held) std::free(event);
    x11.held.clear();
    xcb_disconnect(x11.connection);
    x11.connection = nullptr;
    x11.mapped = x11.iconic = false;
    x11.appliedCursor = XCB_NONE;
}
