// Touches of an XInput 2 touchscreen as the stylus: the first finger down is the stylus until it
// lifts, the others are ignored meanwhile. Pure, so that recorded events are tested through it.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>

#include "platform/host/internal/input.h"
#include "platform/host/presenters/zoom.h"

struct X11Touches {
    bool down = false;
    uint32_t finger = 0;  // the touch that is the stylus
};

struct X11StylusStep {
    HostStylusAction action;
    int x, y;  // on the device screen
};

// For an XI2 touch event (a GE event of the extension's major opcode), what the stylus does; false
// for anything else or a finger that is not the stylus.
bool X11TouchToStylus(const xcb_generic_event_t* event, uint8_t inputOpcode, const HostPlacement& at,
                      X11Touches* touches, X11StylusStep* step);
// Whether one of the server's input devices is a touchscreen (touches on the screen itself).
bool X11HasTouchscreen(const xcb_input_xi_query_device_reply_t* devices);
