// The rule that sizes the device screen from the display (TARVEL_SCREEN=auto and explicit sizes),
// with the display scale the launcher computes from the screen it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/launcher_app.h"
#include "host/testing.h"
#include "launcher_harness.h"
#include "platform/host/internal/display.h"
#include "platform/host/windowing/window_state.h"
#include "support/temp_device.h"

namespace {

TEST(ScreenChoiceTest, AutoAndExplicitSizesOnEachKindOfDisplay) {
    struct Case {
        const char* display;
        HostDisplayOffer offer;
        int askedWidth, askedHeight;  // 0 x 0 is auto
        HostScreenChoice expected;
        int scale;
    } cases[] = {
        // A desktop with a window manager: 240 x 320 at the largest zoom its work area holds whole.
        {"1920x1080 desktop, panel 40", {1920, 1080, 1920, 1040, true}, 0, 0, {240, 320, 3, false, false}, 1},
        {"1280x1024 desktop", {1280, 1024, 1280, 1024, true}, 0, 0, {240, 320, 3, false, false}, 1},
        {"1280x1024 desktop, panel 65", {1280, 1024, 1280, 959, true}, 0, 0, {240, 320, 2, false, false}, 1},
        {"640x480 desktop", {640, 480, 640, 480, true}, 0, 0, {240, 320, 1, false, false}, 1},
        // Too small a work area even at zoom 1: the output is the screen.
        {"320x240 handheld with a manager", {320, 240, 320, 220, true}, 0, 0, {320, 240, 1, true, false}, 1},
        // No window manager, or Wayland: the whole output at zoom 1.
        {"720x1280 kiosk", {720, 1280, 720, 1280, false}, 0, 0, {720, 1280, 1, true, false}, 3},
        {"1920x1080 Wayland output", {1920, 1080, 1920, 1080, false}, 0, 0, {1920, 1080, 1, true, false}, 5},
        {"480x640 panel", {480, 640, 480, 640, false}, 0, 0, {480, 640, 1, true, false}, 2},
        // An explicit size keeps its meaning where it fits whole at zoom 1.
        {"480x800 asked on 1920x1080", {1920, 1080, 1920, 1040, true}, 480, 800, {480, 800, 1, false, false}, 2},
        {"480x640 asked on 2560x1440", {2560, 1440, 2560, 1400, true}, 480, 640, {480, 640, 2, false, false}, 2},
        {"240x320 asked on a 720x1280 kiosk", {720, 1280, 720, 1280, false}, 240, 320, {240, 320, 3, true, false}, 1},
        // One that does not is replaced by auto's choice.
        {"720x1280 asked on 1280x1024", {1280, 1024, 1280, 1024, true}, 720, 1280, {240, 320, 3, false, true}, 1},
        {"480x800 asked on a 480x640 panel", {480, 640, 480, 640, false}, 480, 800, {480, 640, 1, true, true}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        HostScreenChoice got = HostChooseScreen(c.offer, c.askedWidth, c.askedHeight);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_EQ(got.zoom, c.expected.zoom);
        EXPECT_EQ(got.coverOutput, c.expected.coverOutput);
        EXPECT_EQ(got.replaced, c.expected.replaced);
        EXPECT_EQ(ComputeDisplayScale(got.width, got.height), c.scale);
        EXPECT_EQ(HostDisplayScale(got.width, got.height), c.scale);
    }
}

TEST(ScreenChoiceTest, AResizedWindowGivesWholeDevicePixelsAtTheSameZoom) {
    struct Case {
        int clientWidth, clientHeight, zoom, width, height;
    } cases[] = {
        {720, 960, 3, 240, 320},
        {1000, 961, 3, 333, 320},
        {800, 600, 1, 800, 600},
        {30, 20, 2, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clientWidth << "x" << c.clientHeight << " at " << c.zoom);
        int width = 0, height = 0;
        HostScreenAfterResize(c.clientWidth, c.clientHeight, c.zoom, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// The screen as shown below the status strip (its clock follows the host, and may turn between
// two pictures), every third pixel of every third row (each pixel composes the screen anew).
std::vector<uint32_t> ScreenPixels(int width, int height) {
    const int belowStatus = 16;
    std::vector<uint32_t> pixels;
    for (int y = belowStatus; y < height; y += 3)
        for (int x = 0; x < width; x += 3) pixels.push_back(HostScreenPixel(x, y));
    return pixels;
}

// The user resizes the window: the launcher that covered the old screen gets WM_SIZE with the new
// one, rebuilds its buffers and draws what a launcher started on that screen draws.
TEST(ScreenChoiceTest, AResizedScreenGivesTheLauncherItsNewSize) {
    TempDevice device;
    WriteShortcut(CategoryFolder("Applications"), "Calendar.lnk");
    // The same display scale on both screens, which the launcher computes only at its start.
    HWND window = StartLauncher(device.root(), "", 300, 400);
    ASSERT_NE(window, nullptr);
    HostAdvance(1000);
    std::vector<uint32_t> fresh = ScreenPixels(300, 400);
    DestroyWindow(window);
    HostPumpMessages();

    window = StartLauncher(device.root(), "", 240, 320);
    ASSERT_NE(window, nullptr);
    HostAdvance(1000);
    HostResizeScreen(300, 400);
    HostAdvance(1000);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 400);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 300);
    EXPECT_EQ(screenLayout.categoryBarRect.bottom, 400);
    EXPECT_EQ(ScreenPixels(300, 400), fresh);
    DestroyWindow(window);
    HostPumpMessages();
}

}  // namespace
