// Touches of an X touchscreen (XInput 2) through the X11 presenter's translation into the stylus
// and on into the launcher's window procedure: a finger lifted where it went down presses the row
// there. The events are built as the server sends them (XCB's layout of a TouchBegin, TouchUpdate
// or TouchEnd); what the server delivers to the window is not part of this test.
#include <xcb/xinput.h>

#include "launcher_window_fixture.h"
#include "platform/host/internal/input.h"
#include "platform/host/presenters/x11/touch.h"
#include "Tarvel/shell/commands.h"

namespace {

const uint8_t INPUT_OPCODE = 131;  // the extension's major opcode on the server

struct Finger {
    uint16_t type;  // XCB_INPUT_TOUCH_BEGIN, _UPDATE or _END
    uint32_t touch;
    int x, y;       // window pixels
};

xcb_input_touch_begin_event_t EventOf(const Finger& finger, uint8_t opcode = INPUT_OPCODE) {
    xcb_input_touch_begin_event_t event{};
    event.response_type = XCB_GE_GENERIC;
    event.extension = opcode;
    event.event_type = finger.type;
    event.deviceid = 2;
    event.sourceid = 11;
    event.detail = finger.touch;
    event.event_x = finger.x << 16 | 0x8000;  // half a pixel in: whole pixels count
    event.event_y = finger.y << 16 | 0x8000;
    event.root_x = event.event_x;
    event.root_y = event.event_y;
    return event;
}

class X11TouchTest : public LauncherWindowTest {
protected:
    X11Touches touches;

    // Each event through the translation; what became the stylus goes to the input module.
    std::vector<X11StylusStep> Feed(const std::vector<Finger>& fingers, const HostPlacement& at, uint8_t opcode = INPUT_OPCODE) {
        std::vector<X11StylusStep> steps;
        for (const Finger& finger : fingers) {
            xcb_input_touch_begin_event_t event = EventOf(finger, opcode);
            X11StylusStep step;
            if (!X11TouchToStylus(reinterpret_cast<const xcb_generic_event_t*>(&event), INPUT_OPCODE, at, &touches, &step))
                continue;
            steps.push_back(step);
            HostInjectStylus(step.action, step.x, step.y);
        }
        return steps;
    }
    // The stylus messages dispatched, then the commands they posted.
    std::vector<WPARAM> Commands(LPARAM* argument) {
        MSG msg;
        while (PeekMessageW(&msg, window, WM_MOUSEMOVE, WM_LBUTTONUP, PM_REMOVE)) DispatchMessageW(&msg);
        std::vector<WPARAM> commands;
        while (PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            commands.push_back(msg.wParam);
            *argument = msg.lParam;
        }
        return commands;
    }
};

// At 240 x 320 shown at zoom 2 and 10 pixels in: window (250, 310) is screen (120, 150), list row
// (150 - 40) / 36 = 3. A second finger meanwhile is not the stylus.
TEST_F(X11TouchTest, AFingerLiftedWhereItWentDownPressesTheRowThere) {
    Open(240, 320);
    Page(40);
    HostPlacement zoomed{2, 10, 10};
    std::vector<X11StylusStep> steps = Feed({{XCB_INPUT_TOUCH_BEGIN, 7, 250, 310},
                                             {XCB_INPUT_TOUCH_BEGIN, 8, 100, 100},
                                             {XCB_INPUT_TOUCH_UPDATE, 8, 100, 400},
                                             {XCB_INPUT_TOUCH_UPDATE, 7, 252, 311},
                                             {XCB_INPUT_TOUCH_END, 8, 100, 400},
                                             {XCB_INPUT_TOUCH_END, 7, 252, 311}},
                                            zoomed);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].action, HostStylusAction::Down);
    EXPECT_EQ(steps[0].x, 120);
    EXPECT_EQ(steps[0].y, 150);
    EXPECT_EQ(steps[1].action, HostStylusAction::Move);
    EXPECT_EQ(steps[2].action, HostStylusAction::Up);
    EXPECT_EQ(steps[2].x, 121);
    LPARAM row = -1;
    EXPECT_EQ(Commands(&row), (std::vector<WPARAM>{CMD_ACTIVATE_ITEM}));
    EXPECT_EQ(row, 3);
}

// Events of another extension, and fingers that lift without having been the stylus, press nothing;
// once the stylus lifted, the next finger down is the stylus.
TEST_F(X11TouchTest, OnlyTheFirstFingerOfTheExtensionIsTheStylus) {
    Open(240, 320);
    Page(40);
    HostPlacement plain{1, 0, 0};
    EXPECT_TRUE(Feed({{XCB_INPUT_TOUCH_BEGIN, 1, 120, 150}, {XCB_INPUT_TOUCH_END, 1, 120, 150}}, plain, 99).empty());
    EXPECT_TRUE(Feed({{XCB_INPUT_TOUCH_END, 2, 120, 150}, {XCB_INPUT_TOUCH_UPDATE, 2, 120, 150}}, plain).empty());
    LPARAM row = -1;
    EXPECT_TRUE(Commands(&row).empty());
    std::vector<X11StylusStep> steps = Feed({{XCB_INPUT_TOUCH_BEGIN, 3, 120, 80}, {XCB_INPUT_TOUCH_END, 3, 120, 80},
                                             {XCB_INPUT_TOUCH_BEGIN, 4, 120, 116}, {XCB_INPUT_TOUCH_END, 4, 120, 116}},
                                            plain);
    EXPECT_EQ(steps.size(), 4u);
    EXPECT_EQ(Commands(&row), (std::vector<WPARAM>{CMD_ACTIVATE_ITEM, CMD_ACTIVATE_ITEM}));
    EXPECT_EQ(row, 2);
}

}  // namespace
