// Whether the X server has a touchscreen, read from its XInput 2 device list: a device whose touch
// class is direct (touches on the screen itself) is one; a touchpad's dependent touches are not.
// The replies are built in XCB's layout of what the server sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/presenters/x11/touch.h"

namespace {

struct Device {
    std::string name;
    std::vector<uint8_t> touchModes;  // one touch class each
};

void Append(std::vector<uint8_t>* bytes, const void* data, size_t size) {
    const auto* from = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), from, from + size);
}

// The reply's fixed part, then each device: its info, its name padded to 4 bytes, its classes.
std::vector<uint8_t> Reply(const std::vector<Device>& devices) {
    std::vector<uint8_t> bytes;
    xcb_input_xi_query_device_reply_t head{};
    head.response_type = XCB_INPUT_XI_QUERY_DEVICE;
    head.num_infos = static_cast<uint16_t>(devices.size());
    Append(&bytes, &head, sizeof head);
    uint16_t id = 2;
    for (const Device& device : devices) {
        xcb_input_xi_device_info_t info{};
        info.deviceid = id++;
        info.type = XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER;
        info.num_classes = static_cast<uint16_t>(device.touchModes.size());
        info.name_len = static_cast<uint16_t>(device.name.size());
        info.enabled = 1;
        Append(&bytes, &info, sizeof info);
        Append(&bytes, device.name.data(), device.name.size());
        bytes.resize(bytes.size() + (4 - device.name.size() % 4) % 4, 0);
        for (uint8_t mode : device.touchModes) {
            xcb_input_touch_class_t touch{};
            touch.type = XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH;
            touch.len = sizeof touch / 4;
            touch.sourceid = info.deviceid;
            touch.mode = mode;
            touch.num_touches = 5;
            Append(&bytes, &touch, sizeof touch);
        }
    }
    return bytes;
}

TEST(X11Touchscreen, OnlyADirectTouchDeviceIsATouchscreen) {
    const uint8_t DIRECT = XCB_INPUT_TOUCH_MODE_DIRECT, DEPENDENT = XCB_INPUT_TOUCH_MODE_DEPENDENT;
    struct Case {
        const char* name;
        std::vector<Device> devices;
        bool touchscreen;
    } cases[] = {
        {.name = "no devices", .devices = {}, .touchscreen = false},
        {.name = "a mouse", .devices = {{"mouse", {}}}, .touchscreen = false},
        {.name = "a touchpad", .devices = {{"touchpad", {DEPENDENT}}}, .touchscreen = false},
        {.name = "a touchpad and a panel", .devices = {{"touchpad", {DEPENDENT}}, {"panel", {DIRECT}}}, .touchscreen = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> reply = Reply(c.devices);
        EXPECT_EQ(X11HasTouchscreen(reinterpret_cast<const xcb_input_xi_query_device_reply_t*>(reply.data())), c.touchscreen);
    }
}

}  // namespace
