// Keys through xkbcommon: the server's keymap is read at the first key (a launcher used by touch
// never pays for it), then each key's symbol is the device's virtual key.
// xcb/xkb.h names a field `explicit`, a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>

#include <algorithm>

#include "platform/host/api/user.h"
#include "platform/common/ce_extras.h"
#include "platform/host/internal/input.h"
#include "platform/host/presenters/x11/x11.h"
#include "platform/host/presenters/xkb_keys.h"

namespace {

bool SetUpKeys() {
    if (x11.keyState) return true;
    if (x11.keysFailed) return false;
    x11.keysFailed = true;
    if (!xkb_x11_setup_xkb_extension(x11.connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return false;
    // A held key repeats as presses alone, without a release before each.
    const uint32_t DETECTABLE = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    std::free(xcb_xkb_per_client_flags_reply(
        x11.connection, xcb_xkb_per_client_flags(x11.connection, XCB_XKB_ID_USE_CORE_KBD, DETECTABLE, DETECTABLE, 0, 0, 0),
        nullptr));
    int32_t keyboard = xkb_x11_get_core_keyboard_device_id(x11.connection);
    x11.keyContext = xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!x11.keyContext || keyboard < 0) return false;
    x11.keymap = xkb_x11_keymap_new_from_device(x11.keyContext, x11.connection, keyboard, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!x11.keymap) return false;
    x11.keyState = xkb_x11_state_new_from_device(x11.keymap, x11.connection, keyboard);
    x11.keysFailed = !x11.keyState;
    return x11.keyState != nullptr;
}

}  // namespace

void X11HandleKey(uint8_t keycode, bool down) {
    if (!SetUpKeys()) return;
    // A press of a key already down is the server's repeat.
    auto held = std::find(x11.keysDown.begin(), x11.keysDown.end(), keycode);
    bool repeat = down && held != x11.keysDown.end();
    if (down && !repeat) x11.keysDown.push_back(keycode);
    if (!down && held != x11.keysDown.end()) x11.keysDown.erase(held);
    xkb_keysym_t symbol = xkb_state_key_get_one_sym(x11.keyState, keycode);
    // What the press types under the layout and the modifiers held, before the key changes them.
    char text[16] = {};
    if (down) xkb_state_key_get_utf8(x11.keyState, keycode, text, sizeof text);
    if (!repeat) xkb_state_update_key(x11.keyState, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    if (unsigned key = HostVirtualKeyOfSymbol(symbol)) HostInjectKey(key, down, repeat);
    if (text[0] != 0) HostInjectText(text);
}

void X11DropKeys() {
    if (x11.keyState) xkb_state_unref(x11.keyState);
    if (x11.keymap) xkb_keymap_unref(x11.keymap);
    if (x11.keyContext) xkb_context_unref(x11.keyContext);
    x11.keyState = nullptr;
    x11.keymap = nullptr;
    x11.keyContext = nullptr;
    x11.keysFailed = false;
    x11.keysDown.clear();
}
