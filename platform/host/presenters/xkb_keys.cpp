/*
 * Turns an xkbcommon key symbol into a virtual key by one stateless switch, with 0 for a symbol it
 * does not map. Several symbols may share a key, as Return and the keypad's Enter do.
 */
#include "platform/host/presenters/xkb_keys.h"

#include "platform/host/api/user.h"
#include "platform/common/ce_extras.h"

unsigned HostVirtualKeyOfSymbol(xkb_keysym_t symbol) {
    switch (symbol) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return VK_RETURN;
    case XKB_KEY_Left:
        return VK_LEFT;
    case XKB_KEY_Up:
        return VK_UP;
    case XKB_KEY_Right:
        return VK_RIGHT;
    case XKB_KEY_Down:
        return VK_DOWN;
    case XKB_KEY_F3:
        return VK_TTALK;
    case XKB_KEY_F4:
        return VK_TEND;
    case XKB_KEY_Escape:
        return VK_ESCAPE;
    case XKB_KEY_BackSpace:
        return VK_BACK;
    case XKB_KEY_Tab:
    // Shift with Tab commonly arrives as this symbol, not as Tab.
    case XKB_KEY_ISO_Left_Tab:
        return VK_TAB;
    case XKB_KEY_space:
        return VK_SPACE;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        return VK_HOME;
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        return VK_END;
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior:
        return VK_PRIOR;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next:
        return VK_NEXT;
    default:
        // Both cases give the capital's code, as virtual keys have no case: XKB_KEY_c and
        // XKB_KEY_C both become 'A' + 2, 'C'.
        if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) return 'A' + (symbol - XKB_KEY_a);
        if (symbol >= XKB_KEY_A && symbol <= XKB_KEY_Z) return 'A' + (symbol - XKB_KEY_A);
        if (symbol >= XKB_KEY_0 && symbol <= XKB_KEY_9) return '0' + (symbol - XKB_KEY_0);
        return 0;
    }
}
