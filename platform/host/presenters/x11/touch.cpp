// XI2 touch events as stylus steps.
#include "platform/host/presenters/x11/touch.h"

#include <xcb/xinput.h>

bool X11TouchToStylus(const xcb_generic_event_t* event, uint8_t inputOpcode, const HostPlacement& at,
                      X11Touches* touches, X11StylusStep* step) {
    // The top bit of response_type only marks an event sent by another client, so it is masked off
    // before the compare. An opcode of 0 means there are no touch events to match.
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC || inputOpcode == 0) return false;
    auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != inputOpcode) return false;
    uint16_t type = generic->event_type;
    if (type != XCB_INPUT_TOUCH_BEGIN && type != XCB_INPUT_TOUCH_UPDATE && type != XCB_INPUT_TOUCH_END) return false;
    // Begin, update and end events share one layout in XCB, so the begin struct reads all three.
    auto* touch = reinterpret_cast<const xcb_input_touch_begin_event_t*>(event);
    if (type == XCB_INPUT_TOUCH_BEGIN) {
        if (touches->down) return false;
        touches->down = true;
        touches->finger = touch->detail;
    } else if (!touches->down || touch->detail != touches->finger) {
        // A second finger, or a touch whose begin was not taken, leaves the state as it is.
        return false;
    }
    // Cleared only after the finger was matched: the lift still yields its Up step, and the next
    // finger to touch down becomes the stylus.
    if (type == XCB_INPUT_TOUCH_END) touches->down = false;
    // 16.16 fixed point in the window; whole window pixels, then device pixels.
    int wx = touch->event_x >> 16, wy = touch->event_y >> 16;
    step->action = type == XCB_INPUT_TOUCH_BEGIN ? HostStylusAction::Down
                   : type == XCB_INPUT_TOUCH_END ? HostStylusAction::Up
                                                 : HostStylusAction::Move;
    HostUnzoomPoint(at, wx, wy, &step->x, &step->y);
    return true;
}

bool X11HasTouchscreen(const xcb_input_xi_query_device_reply_t* devices) {
    for (auto infos = xcb_input_xi_query_device_infos_iterator(devices); infos.rem; xcb_input_xi_device_info_next(&infos)) {
        for (auto classes = xcb_input_xi_device_info_classes_iterator(infos.data); classes.rem;
             xcb_input_device_class_next(&classes)) {
            if (classes.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH) continue;
            // A touchpad reports dependent mode and does not count.
            if (reinterpret_cast<const xcb_input_touch_class_t*>(classes.data)->mode == XCB_INPUT_TOUCH_MODE_DIRECT)
                return true;
        }
    }
    return false;
}
