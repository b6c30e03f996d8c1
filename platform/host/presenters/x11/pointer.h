// The pointer through XInput 2: its buttons and moves, and the smooth scrolling of a touchpad or a
// free-spinning wheel (the valuators of a scroll class). A wheel's notch comes as a button (4 or
// 5) and as a scroll valuator's step both; the server flags whichever it made up from the other,
// and only the one not made up counts. Pure, so that recorded events are tested through it.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <vector>

struct X11ScrollAxis {
    uint16_t device;    // the slave device whose valuator it is
    uint16_t number;    // the valuator
    double increment;   // of a notch; positive when scrolling down (towards the user)
    double last = 0;    // the valuator's value when last seen
    bool known = false; // `last` holds: a first move after a change only learns the value
};

struct X11Scrolling {
    std::vector<X11ScrollAxis> axes;  // vertical ones only
};

// The vertical scroll axes of every device the server reports.
void X11LearnScrollAxes(const xcb_input_xi_query_device_reply_t* devices, X11Scrolling* scrolling);
// A device changed (another slave behind the master): the next values are learnt afresh.
void X11ForgetScrollValues(X11Scrolling* scrolling);
// The notches (positive away from the user, fractions from a touchpad) that an XI2 motion event
// scrolled; 0 for one made up from a wheel's button or one that moved no scroll axis.
float X11ScrolledNotches(const xcb_input_motion_event_t* motion, X11Scrolling* scrolling);
// Whether an XI2 button event counts: a wheel's button that the server made up from smooth
// scrolling does not (the scrolling itself does).
bool X11ButtonCounts(const xcb_input_button_press_event_t* press);
