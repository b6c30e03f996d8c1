// The seat: the pointer (its left button the stylus, its axis the wheel, its cursor from the
// cursor theme), the touchscreen (the first finger is the stylus) and the keyboard through
// xkbcommon, with the key repeat the compositor asks for.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host/api/user.h"
#include "platform/common/ce_extras.h"
#include "platform/host/internal/input.h"
#include "platform/host/presenters/wayland/wayland.h"
#include "platform/host/presenters/xkb_keys.h"

namespace {

// A wheel's notch is 10 units of a continuous axis.
const double AXIS_PER_NOTCH = 10.0;

// Called before the stylus is injected, so that the program's windows are asked back before the
// press reaches them.
void RegainOnPress() {
    if (!HostAnyWindowShown()) HostRegainWindows();
}

// A touch panel needs no pointer: hidden at the first touch until a mouse moves.
void NotePointing(bool touch) {
    // True for touch means hidden, so equal values mean that nothing changes; a stream of motions
    // then costs no cursor request.
    if (touch == wayland.pointerHidden) return;
    wayland.pointerHidden = touch;
    WaylandApplyCursor();
}

// ---- pointer -------------------------------------------------------------------------------------

void OnPointerEnter(void*, wl_pointer*, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    // Setting the cursor needs the serial of the latest enter, so it is kept for
    // WaylandApplyCursor.
    wayland.pointerSerial = serial;
    wayland.pointerIn = true;
    wayland.pointerX = wl_fixed_to_double(x);
    wayland.pointerY = wl_fixed_to_double(y);
    // The pointer's image is undefined after an enter. The value -1 matches no wanted cursor, so
    // the next line sets it even if it is the same one as before.
    wayland.appliedCursor = -1;
    WaylandApplyCursor();
}
void OnPointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) { wayland.pointerIn = false; }
void OnMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    wayland.pointerX = wl_fixed_to_double(x);
    wayland.pointerY = wl_fixed_to_double(y);
    // Remembered for OnCapabilities: once a mouse has moved, a touchscreen that appears later does
    // not hide the pointer.
    wayland.pointerMoved = true;
    NotePointing(false);
    // A stylus has no hovering, so motion with the button up only updates the position.
    if (!wayland.buttonDown) return;
    int sx, sy;
    WaylandToScreen(wayland.pointerX, wayland.pointerY, &sx, &sy);
    HostInjectStylus(HostStylusAction::Move, sx, sy);
}
void OnButton(void*, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    if (button != BTN_LEFT) return;
    bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (down) {
        // Activate shows this serial as proof of the user's action; a release does not replace it.
        wayland.inputSerial = serial;
        RegainOnPress();
    }
    wayland.buttonDown = down;
    int sx, sy;
    // A button event carries no position, so the place of the last enter or motion is used.
    WaylandToScreen(wayland.pointerX, wayland.pointerY, &sx, &sy);
    HostInjectStylus(down ? HostStylusAction::Down : HostStylusAction::Up, sx, sy);
}
// Only gathers; OnPointerFrame injects the sum. A value of 15 towards the user makes the wheel
// -1.5 notches.
void OnAxis(void*, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    // Positive is towards the user; our notches are positive away from the user.
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL && !wayland.wheelDiscrete)
        wayland.wheel -= static_cast<float>(wl_fixed_to_double(value) / AXIS_PER_NOTCH);
}
void OnAxisDiscrete(void*, wl_pointer*, uint32_t axis, int32_t discrete) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
    // A wheel's own notches replace the continuous value of the same frame.
    if (!wayland.wheelDiscrete) wayland.wheel = 0;
    // Either order in a frame gives the same sum. With an axis value of 10 and one discrete step,
    // axis first makes -1, which is zeroed and becomes -1 again; discrete first sets this flag and
    // OnAxis skips its value.
    wayland.wheelDiscrete = true;
    wayland.wheel -= static_cast<float>(discrete);
}
// A frame closes a group of pointer events that belong together, so the wheel is injected once per
// group, at the last position. The sum and the flag then start anew.
void OnPointerFrame(void*, wl_pointer*) {
    if (wayland.wheel != 0) {
        int sx, sy;
        WaylandToScreen(wayland.pointerX, wayland.pointerY, &sx, &sy);
        HostInjectWheelNotches(sx, sy, wayland.wheel);
    }
    wayland.wheel = 0;
    wayland.wheelDiscrete = false;
}
// These events are of no use here, but libwayland aborts the program when an event arrives whose
// handler is null, so the empty ones must stay in the table.
void OnAxisSource(void*, wl_pointer*, uint32_t) {}
void OnAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}

const wl_pointer_listener POINTER_LISTENER = {
    .enter = OnPointerEnter,
    .leave = OnPointerLeave,
    .motion = OnMotion,
    .button = OnButton,
    .axis = OnAxis,
    .frame = OnPointerFrame,
    .axis_source = OnAxisSource,
    .axis_stop = OnAxisStop,
    .axis_discrete = OnAxisDiscrete,
};

// ---- touch -----------------------------------------------------------------------------------------

void OnTouchDown(void*, wl_touch*, uint32_t serial, uint32_t, wl_surface*, int32_t id, wl_fixed_t x, wl_fixed_t y) {
    NotePointing(true);
    // A further finger is ignored while the first is down, and does not take over when the first
    // lifts: its moves and its lift fail the test of the id.
    if (wayland.touchDown) return;
    wayland.touchDown = true;
    wayland.finger = id;
    wayland.inputSerial = serial;
    RegainOnPress();
    // The converted place is stored, as an up or a cancel event brings no coordinates.
    WaylandToScreen(wl_fixed_to_double(x), wl_fixed_to_double(y), &wayland.touchX, &wayland.touchY);
    HostInjectStylus(HostStylusAction::Down, wayland.touchX, wayland.touchY);
}
void OnTouchUp(void*, wl_touch*, uint32_t, uint32_t, int32_t id) {
    if (!wayland.touchDown || id != wayland.finger) return;
    wayland.touchDown = false;
    // A lift is where the finger last was.
    HostInjectStylus(HostStylusAction::Up, wayland.touchX, wayland.touchY);
}
void OnTouchMotion(void*, wl_touch*, uint32_t, int32_t id, wl_fixed_t x, wl_fixed_t y) {
    if (!wayland.touchDown || id != wayland.finger) return;
    WaylandToScreen(wl_fixed_to_double(x), wl_fixed_to_double(y), &wayland.touchX, &wayland.touchY);
    HostInjectStylus(HostStylusAction::Move, wayland.touchX, wayland.touchY);
}
void OnTouchFrame(void*, wl_touch*) {}
// The compositor has taken the touches for itself, and no up will follow. Without this Up the
// stylus would stay pressed; no finger is compared, as a cancel concerns them all.
void OnTouchCancel(void*, wl_touch*) {
    if (!wayland.touchDown) return;
    wayland.touchDown = false;
    HostInjectStylus(HostStylusAction::Up, wayland.touchX, wayland.touchY);
}
void OnTouchShape(void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchOrientation(void*, wl_touch*, int32_t, wl_fixed_t) {}

const wl_touch_listener TOUCH_LISTENER = {
    .down = OnTouchDown,
    .up = OnTouchUp,
    .motion = OnTouchMotion,
    .frame = OnTouchFrame,
    .cancel = OnTouchCancel,
    .shape = OnTouchShape,
    .orientation = OnTouchOrientation,
};

// ---- keyboard ----------------------------------------------------------------------------------------

void DropKeymap() {
    // Both pointers end up null, and OnKey, OnModifiers and WaylandRepeatKey do nothing until a
    // new keymap has made a new state.
    if (wayland.keyState) xkb_state_unref(wayland.keyState);
    if (wayland.keymap) xkb_keymap_unref(wayland.keymap);
    wayland.keyState = nullptr;
    wayland.keymap = nullptr;
}

// The key is cleared even when no timer exists yet. An all-zero time disarms the timer, and its
// descriptor is kept for the next repeat.
void StopRepeat() {
    wayland.repeatKey = 0;
    if (wayland.repeatFd < 0) return;
    itimerspec off{};
    timerfd_settime(wayland.repeatFd, 0, &off, nullptr);
}

void OnKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    DropKeymap();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        // The descriptor is ours once received, so it is closed on this path too.
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so it can be closed before the text is read.
    close(fd);
    if (text == MAP_FAILED) return;
    // Made at the first keymap and kept for later ones; WaylandDropSeat releases it.
    if (!wayland.keyContext) wayland.keyContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (wayland.keyContext)
        wayland.keymap = xkb_keymap_new_from_buffer(wayland.keyContext, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The compiled keymap does not refer to the text, so the mapping can go. If compiling failed,
    // keyState stays null and keys are ignored.
    munmap(text, size);
    if (wayland.keymap) wayland.keyState = xkb_state_new(wayland.keymap);
}
void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
    HostRegainWindows();
    HostMarkScreenDirty();
}
void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    // A key let go while another window has the focus sends no release here, so the repeat would
    // otherwise run on.
    StopRepeat();
    if (!HostInMessageBox()) HostDeactivateForOtherProgram();
}
// Looks up the symbol, starts or stops the repeat, then injects the key and after it the text. A
// key without a virtual key starts no repeat but may still type its text.
void OnKey(void*, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
    if (!wayland.keyState) return;
    bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    uint32_t code = key + 8;  // evdev codes are XKB's less 8
    unsigned virtualKey = HostVirtualKeyOfSymbol(xkb_state_key_get_one_sym(wayland.keyState, code));
    if (down) wayland.inputSerial = serial;
    // The keymap says which keys repeat, which modifiers usually do not. A rate of 0 means that
    // the compositor wants no repeat, and the test also keeps the division below from dividing by
    // zero.
    if (down && virtualKey && xkb_keymap_key_repeats(wayland.keymap, code) && wayland.repeatRate > 0) {
        // Made at the first repeating key and used again afterwards. It does not block, so a read
        // with nothing expired fails instead of stalling the loop.
        if (wayland.repeatFd < 0) wayland.repeatFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        wayland.repeatKey = code;
        // Nanoseconds between repeats: a rate of 25 gives 40000000. A rate of 1 gives a full
        // second, which must be split below because tv_nsec has to stay under 1000000000.
        long period = 1000000000L / wayland.repeatRate;
        // The interval comes first, then the wait before the first repeat: a delay of 600 ms
        // becomes 0 s and 600000000 ns, one of 1500 ms becomes 1 s and 500000000 ns.
        itimerspec repeat{{period / 1000000000L, period % 1000000000L},
                          {wayland.repeatDelay / 1000, (wayland.repeatDelay % 1000) * 1000000L}};
        if (wayland.repeatFd >= 0) timerfd_settime(wayland.repeatFd, 0, &repeat, nullptr);
    } else if (!down && code == wayland.repeatKey) {
        // Only the release of the repeating key ends it. With A held, then B pressed, B repeats;
        // letting go of A leaves B repeating.
        StopRepeat();
    }
    if (virtualKey) HostInjectKey(virtualKey, down, false);
    // What the press types under the layout and the modifiers the compositor reported.
    char text[16] = {};
    if (down && xkb_state_key_get_utf8(wayland.keyState, code, text, sizeof text) > 0) HostInjectText(text);
}
// The state changes only through these masks, not through the keys seen in OnKey, so it follows
// the compositor's view, latched and locked modifiers included.
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    if (wayland.keyState) xkb_state_update_mask(wayland.keyState, depressed, latched, locked, 0, 0, group);
}
// Only stored; a repeat already running keeps its timing, and the next press uses the new values.
void OnRepeatInfo(void*, wl_keyboard*, int32_t rate, int32_t delay) {
    wayland.repeatRate = rate;
    wayland.repeatDelay = delay;
}

const wl_keyboard_listener KEYBOARD_LISTENER = {
    .keymap = OnKeymap,
    .enter = OnKeyboardEnter,
    .leave = OnKeyboardLeave,
    .key = OnKey,
    .modifiers = OnModifiers,
    .repeat_info = OnRepeatInfo,
};

// ---- the seat ------------------------------------------------------------------------------------------

void OnCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
    bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER, touch = capabilities & WL_SEAT_CAPABILITY_TOUCH,
         keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    // The event comes again whenever the seat's devices change. Comparing each bit with the object
    // held means a device is taken once and released when it goes away.
    if (pointer && !wayland.pointer) {
        wayland.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(wayland.pointer, &POINTER_LISTENER, nullptr);
    } else if (!pointer && wayland.pointer) {
        wl_pointer_release(wayland.pointer);
        wayland.pointer = nullptr;
    }
    if (touch && !wayland.touch) {
        // A touch panel shows no pointer from the start, until a mouse moves.
        if (!wayland.pointerMoved) wayland.pointerHidden = true;
        wayland.touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(wayland.touch, &TOUCH_LISTENER, nullptr);
    } else if (!touch && wayland.touch) {
        wl_touch_release(wayland.touch);
        wayland.touch = nullptr;
    }
    if (keyboard && !wayland.keyboard) {
        wayland.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(wayland.keyboard, &KEYBOARD_LISTENER, nullptr);
    } else if (!keyboard && wayland.keyboard) {
        wl_keyboard_release(wayland.keyboard);
        wayland.keyboard = nullptr;
    }
}
void OnSeatName(void*, wl_seat*, const char*) {}

}  // namespace

const wl_seat_listener WAYLAND_SEAT_LISTENER = {.capabilities = OnCapabilities, .name = OnSeatName};

// The pointer's image over our window: none on a touch panel, the watch while the program waits,
// else the theme's arrow. The theme is read at the first pointer that comes over the window.
void WaylandApplyCursor() {
    // Without an enter there is no valid serial to set a cursor with; OnPointerEnter calls again
    // when there is one.
    if (!wayland.pointer || !wayland.pointerIn) return;
    // 0 is the arrow, 1 the watch and 2 none. Hidden comes first, so a wait on a touch panel shows
    // no watch.
    int wanted = wayland.pointerHidden ? 2 : wayland.wantWait ? 1 : 0;
    if (wanted == wayland.appliedCursor) return;
    // Remembering the last choice lets Present and Wait call this on each turn without sending
    // requests.
    wayland.appliedCursor = wanted;
    if (wanted == 2) {
        // A null surface hides the pointer while it is over our window.
        wl_pointer_set_cursor(wayland.pointer, wayland.pointerSerial, nullptr, 0, 0);
        return;
    }
    int scale = std::max(1, wayland.scale);
    if (!wayland.cursorTheme) {
        const char* size = std::getenv("XCURSOR_SIZE");
        // A missing, zero or unreadable size falls back to 24; at scale 2 the theme is then loaded
        // at 48 pixels.
        int pixels = size && std::atoi(size) > 0 ? std::atoi(size) : 24;
        wayland.cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels * scale, wayland.shm);
        wayland.cursorSurface = wl_compositor_create_surface(wayland.compositor);
    }
    wl_cursor* cursor = wayland.cursorTheme ? wl_cursor_theme_get_cursor(wayland.cursorTheme, wanted == 1 ? "watch" : "left_ptr")
                                            : nullptr;
    if (!cursor || cursor->image_count == 0) return;
    // Just the first image is used, so an animated watch stands still.
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the theme and must not be destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    wl_surface_set_buffer_scale(wayland.cursorSurface, scale);
    wl_surface_attach(wayland.cursorSurface, buffer, 0, 0);
    // The damage is in buffer pixels, so the image's size needs no division by the scale.
    wl_surface_damage_buffer(wayland.cursorSurface, 0, 0, static_cast<int32_t>(image->width), static_cast<int32_t>(image->height));
    wl_surface_commit(wayland.cursorSurface);
    // The hotspot is given in surface units: pixel 8 of an image at scale 2 becomes 4.
    wl_pointer_set_cursor(wayland.pointer, wayland.pointerSerial, wayland.cursorSurface,
                          static_cast<int32_t>(image->hotspot_x) / scale, static_cast<int32_t>(image->hotspot_y) / scale);
}

void WaylandRepeatKey() {
    uint64_t expired = 0;
    // The read gives the number of expiries since the last one and resets it. It fails when the
    // timer was set anew in the meantime; a cleared key means that the repeat was stopped.
    if (read(wayland.repeatFd, &expired, sizeof expired) != sizeof expired || !wayland.repeatKey || !wayland.keyState) return;
    // Looked up again at each expiry, so a modifier pressed during the repeat changes what is
    // typed.
    unsigned virtualKey = HostVirtualKeyOfSymbol(xkb_state_key_get_one_sym(wayland.keyState, wayland.repeatKey));
    char text[16] = {};
    xkb_state_key_get_utf8(wayland.keyState, wayland.repeatKey, text, sizeof text);
    // A late loop catches up: with 3 expiries, the key and its text are injected three times. A
    // symbol without a virtual key injects nothing.
    for (uint64_t i = 0; i < expired && virtualKey; ++i) {
        HostInjectKey(virtualKey, true, true);
        if (text[0] != 0) HostInjectText(text);
    }
}

// Close calls this before it disconnects, as destroying the cursor's surface and theme still needs
// the connection.
void WaylandDropSeat() {
    StopRepeat();
    if (wayland.repeatFd >= 0) close(wayland.repeatFd);
    // ReadEvents polls any descriptor from 0 up, so the closed one must not stay here.
    wayland.repeatFd = -1;
    DropKeymap();
    if (wayland.keyContext) xkb_context_unref(wayland.keyContext);
    wayland.keyContext = nullptr;
    if (wayland.cursorSurface) wl_surface_destroy(wayland.cursorSurface);
    if (wayland.cursorTheme) wl_cursor_theme_destroy(wayland.cursorTheme);
    wayland.cursorSurface = nullptr;
    wayland.cursorTheme = nullptr;
}
