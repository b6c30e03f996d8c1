// The X11 presenter's smooth scrolling: XI2 motion events of a scroll valuator become fractions of
// a notch, and of a wheel's notch (which the server sends as a button and as a valuator step) only
// the one the server did not make up from the other counts. The events are built in XCB's layout
// of what the server sends; what a real device sends is not part of this test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host/presenters/x11/pointer.h"

namespace {

const uint16_t TOUCHPAD = 12;
const uint16_t VERTICAL = 3;  // the touchpad's vertical scroll valuator

xcb_input_fp3232_t Fixed(double value) {
    int32_t whole = static_cast<int32_t>(value >= 0 ? value : value - 1);
    return xcb_input_fp3232_t{whole, static_cast<uint32_t>((value - whole) * 4294967296.0)};
}

// A motion event of the device with the valuators given (number and value), as XCB holds it: the
// fixed part, then one word of buttons, one word of the valuators' mask, then their values.
std::vector<uint8_t> Motion(uint16_t device, const std::vector<std::pair<int, double>>& valuators, bool madeUp) {
    xcb_input_motion_event_t head{};
    head.response_type = XCB_GE_GENERIC;
    head.event_type = XCB_INPUT_MOTION;
    head.deviceid = 2;
    head.sourceid = device;
    head.buttons_len = 1;
    head.valuators_len = 1;
    head.event_x = 100 << 16;
    head.event_y = 100 << 16;
    head.flags = madeUp ? XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED : 0;
    uint32_t buttons = 0, mask = 0;
    std::vector<xcb_input_fp3232_t> values;
    for (auto [number, value] : valuators) {
        mask |= 1u << number;
        values.push_back(Fixed(value));
    }
    std::vector<uint8_t> bytes(sizeof head + 8 + values.size() * sizeof(xcb_input_fp3232_t));
    std::memcpy(bytes.data(), &head, sizeof head);
    std::memcpy(bytes.data() + sizeof head, &buttons, 4);
    std::memcpy(bytes.data() + sizeof head + 4, &mask, 4);
    if (!values.empty()) std::memcpy(bytes.data() + sizeof head + 8, values.data(), values.size() * sizeof values[0]);
    return bytes;
}

float Scrolled(const std::vector<uint8_t>& event, X11Scrolling* scrolling) {
    return X11ScrolledNotches(reinterpret_cast<const xcb_input_motion_event_t*>(event.data()), scrolling);
}

X11Scrolling Touchpad(double at) {
    X11Scrolling scrolling;
    scrolling.axes.push_back(X11ScrollAxis{.device = TOUCHPAD, .number = VERTICAL, .increment = 15, .last = at, .known = true});
    return scrolling;
}

TEST(X11Pointer, ScrollValuatorStepsAreFractionsOfANotchAndOnlyTheirOwnCount) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> valuators;
        bool madeUp;
        uint16_t device;
        float notches;
    } cases[] = {
        {"half a notch down", {{0, 7.0}, {VERTICAL, 107.5}}, false, TOUCHPAD, -0.5f},
        {"two notches up", {{VERTICAL, 70.0}}, false, TOUCHPAD, 2.0f},
        {"a step made up from a wheel's button", {{VERTICAL, 115.0}}, true, TOUCHPAD, 0.0f},
        {"a move without scrolling", {{0, 9.0}, {1, 4.0}}, false, TOUCHPAD, 0.0f},
        {"another device's valuator of that number", {{VERTICAL, 400.0}}, false, 13, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        X11Scrolling scrolling = Touchpad(100);
        EXPECT_FLOAT_EQ(Scrolled(Motion(c.device, c.valuators, c.madeUp), &scrolling), c.notches);
    }
}

// A made-up step still moves the value on, and a device change makes the next value a new start.
TEST(X11Pointer, EachValueIsTheStartOfTheNextStep) {
    X11Scrolling scrolling = Touchpad(100);
    EXPECT_FLOAT_EQ(Scrolled(Motion(TOUCHPAD, {{VERTICAL, 115}}, true), &scrolling), 0.0f);
    EXPECT_FLOAT_EQ(Scrolled(Motion(TOUCHPAD, {{VERTICAL, 130}}, false), &scrolling), -1.0f);
    X11ForgetScrollValues(&scrolling);
    EXPECT_FLOAT_EQ(Scrolled(Motion(TOUCHPAD, {{VERTICAL, 1000}}, false), &scrolling), 0.0f);
    EXPECT_FLOAT_EQ(Scrolled(Motion(TOUCHPAD, {{VERTICAL, 985}}, false), &scrolling), 1.0f);
}

TEST(X11Pointer, AWheelsButtonMadeUpFromScrollingDoesNotCountButARealOneDoes) {
    struct Case {
        uint32_t button;
        bool madeUp;
        bool counts;
    } cases[] = {{5, true, false}, {4, true, false}, {5, false, true}, {1, true, true}, {1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << (c.madeUp ? " made up" : ""));
        xcb_input_button_press_event_t press{};
        press.event_type = XCB_INPUT_BUTTON_PRESS;
        press.detail = c.button;
        press.flags = c.madeUp ? XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED : 0;
        EXPECT_EQ(X11ButtonCounts(&press), c.counts);
    }
}

}  // namespace
