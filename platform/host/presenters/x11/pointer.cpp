// XI2 pointer events as the wheel's notches.
#include "platform/host/presenters/x11/pointer.h"

#include <algorithm>

namespace {

// Fixed point 32.32: the fraction is unsigned and is added even to a negative whole part, so
// integral -2 with frac 2147483648 is -1.5.
double ValueOf(const xcb_input_fp3232_t& value) { return value.integral + value.frac / 4294967296.0; }

// Null means the valuator is no vertical scroll axis. The pointer goes into the vector, so it
// holds only until an axis is added or the list cleared.
X11ScrollAxis* AxisOf(X11Scrolling* scrolling, uint16_t device, uint16_t number) {
    for (X11ScrollAxis& axis : scrolling->axes)
        if (axis.device == device && axis.number == number) return &axis;
    return nullptr;
}

}  // namespace

void X11LearnScrollAxes(const xcb_input_xi_query_device_reply_t* devices, X11Scrolling* scrolling) {
    scrolling->axes.clear();
    for (auto infos = xcb_input_xi_query_device_infos_iterator(devices); infos.rem; xcb_input_xi_device_info_next(&infos)) {
        const xcb_input_xi_device_info_t* info = infos.data;
        // The scroll classes first, then the current values of their valuators.
        for (auto classes = xcb_input_xi_device_info_classes_iterator(info); classes.rem;
             xcb_input_device_class_next(&classes)) {
            if (classes.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) continue;
            auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(classes.data);
            double increment = ValueOf(scroll->increment);
            // X11ScrolledNotches divides by the increment, so an axis with none is left out here.
            if (scroll->scroll_type != XCB_INPUT_SCROLL_TYPE_VERTICAL || increment == 0) continue;
            scrolling->axes.push_back(X11ScrollAxis{.device = info->deviceid, .number = scroll->number, .increment = increment});
        }
        // A second pass, since AxisOf finds only axes already added and a valuator may be listed
        // before its scroll class.
        for (auto classes = xcb_input_xi_device_info_classes_iterator(info); classes.rem;
             xcb_input_device_class_next(&classes)) {
            if (classes.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) continue;
            auto* valuator = reinterpret_cast<const xcb_input_valuator_class_t*>(classes.data);
            if (X11ScrollAxis* axis = AxisOf(scrolling, info->deviceid, valuator->number)) {
                // With a starting value known, the first motion already counts instead of only
                // setting the baseline.
                axis->last = ValueOf(valuator->value);
                axis->known = true;
            }
        }
    }
}

void X11ForgetScrollValues(X11Scrolling* scrolling) {
    for (X11ScrollAxis& axis : scrolling->axes) axis.known = false;
}

float X11ScrolledNotches(const xcb_input_motion_event_t* motion, X11Scrolling* scrolling) {
    bool madeUp = motion->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED;
    const uint32_t* mask = xcb_input_button_press_valuator_mask(motion);
    const xcb_input_fp3232_t* values = xcb_input_button_press_axisvalues(motion);
    int given = 0;
    double notches = 0;
    for (int number = 0; number < motion->valuators_len * 32; ++number) {
        if (!(mask[number / 32] & (1u << (number % 32)))) continue;
        // Values are packed, one for each set bit: with bits 0, 1 and 3 set, valuator 3 is
        // values[2]. The index must advance before an axis of no interest is skipped.
        double value = ValueOf(values[given++]);
        X11ScrollAxis* axis = AxisOf(scrolling, motion->sourceid, static_cast<uint16_t>(number));
        if (!axis) continue;
        // With increment 15 and last 30, a value of 45 gives -1 notch and 22.5 gives +0.5.
        if (axis->known && !madeUp) notches -= (value - axis->last) / axis->increment;
        // Stored for a made-up event too, or the next real one would count that distance again.
        axis->last = value;
        axis->known = true;
    }
    return static_cast<float>(notches);
}

bool X11ButtonCounts(const xcb_input_button_press_event_t* press) {
    bool wheel = press->detail >= 4 && press->detail <= 7;
    // The flag matters for buttons 4 to 7 alone; a left press counts even when flagged.
    return !(wheel && (press->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED));
}
