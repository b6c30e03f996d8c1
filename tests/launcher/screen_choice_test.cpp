// The rule that sizes the device screen from the display (TARVEL_SCREEN=auto and explicit sizes),
// with the display scale the launcher computes from the screen it gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/navigation.h"
#include "Tarvel/shell/launcher_app.h"
#include "host/testing.h"
#include "launcher_harness.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/windowing.h"
#include "platform/host/windowing/window_state.h"
#include "shared/skin/display_scale.h"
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
        // A desktop with a window manager: the window 240 x 320 makes at the largest zoom its work
        // area holds whole, drawn at zoom 1 with the display scale of that size.
        {"1920x1080 desktop, panel 40", {1920, 1080, 1920, 1040, true}, 0, 0, {720, 960, 1, false, false}, 3},
        {"1280x1024 desktop", {1280, 1024, 1280, 1024, true}, 0, 0, {720, 960, 1, false, false}, 3},
        {"1280x1024 desktop, panel 65", {1280, 1024, 1280, 959, true}, 0, 0, {480, 640, 1, false, false}, 2},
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
        {"720x1280 asked on 1280x1024", {1280, 1024, 1280, 1024, true}, 720, 1280, {720, 960, 1, false, true}, 3},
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
// two pictures).
std::vector<uint32_t> ScreenPixels(int width, int height) {
    const std::vector<uint32_t>& screen = HostComposeScreen();
    size_t strip = static_cast<size_t>(16 * ComputeDisplayScale(width, height)) * width;
    EXPECT_EQ(screen.size(), static_cast<size_t>(width) * height);
    return std::vector<uint32_t>(screen.begin() + std::min(strip, screen.size()), screen.end());
}

struct ScreenChange {
    int fromWidth, fromHeight, toWidth, toHeight;
};

// A page scrolled as far as it goes at the start; on a screen of the other size, to that offset
// (or its end, where the page is shorter) as it shows there.
struct PageSeen {
    std::vector<uint32_t> pixels;
    LONG scroll;
};

PageSeen StartedThere(const TempDevice& device, int width, int height, LONG scroll) {
    HWND window = StartLauncher(device.root(), "", width, height);
    EXPECT_NE(window, nullptr);
    HostAdvance(1000);
    ScrollTo(window, scroll, 300);
    HostAdvance(1000);
    PageSeen seen{ScreenPixels(width, height), CurrentFrame()->scroll};
    DestroyWindow(window);
    HostPumpMessages();
    return seen;
}

// The user resizes the window, rotates the device or changes the output's scale: the launcher
// that covered the old screen gets WM_SIZE with the new one and draws what a launcher started on
// that screen draws, its display scale, fonts and skin those of the new screen.
TEST(ScreenChoiceTest, AResizedScreenGivesTheLauncherItsNewSize) {
    const ScreenChange changes[] = {
        {240, 320, 300, 400},   // the same display scale
        {240, 320, 400, 640},   // 1 to 2
        {720, 1280, 400, 640},  // 3 to 2
        {480, 640, 240, 320},   // 2 to 1
        {480, 640, 640, 480},   // a turn
    };
    for (const ScreenChange& c : changes) {
        SCOPED_TRACE(testing::Message() << c.fromWidth << "x" << c.fromHeight << " to " << c.toWidth << "x"
                                        << c.toHeight);
        TempDevice device;
        WriteShortcut(CategoryFolder("Applications"), "Calendar.lnk");
        std::vector<uint32_t> fresh = StartedThere(device, c.toWidth, c.toHeight, 0).pixels;

        HWND window = StartLauncher(device.root(), "", c.fromWidth, c.fromHeight);
        ASSERT_NE(window, nullptr);
        HostAdvance(1000);
        HostResizeScreen(c.toWidth, c.toHeight);
        HostAdvance(1000);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, c.toWidth);
        EXPECT_EQ(client.bottom, c.toHeight);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.toWidth);
        EXPECT_EQ(screenLayout.categoryBarRect.bottom, c.toHeight);
        EXPECT_EQ(displayScale, ComputeDisplayScale(c.toWidth, c.toHeight));
        EXPECT_EQ(ScreenPixels(c.toWidth, c.toHeight), fresh);
        DestroyWindow(window);
        HostPumpMessages();
    }
}

// The frozen pages of a slide belong to the old screen: a resize during one shows the new page
// at once, laid out for the new screen.
TEST(ScreenChoiceTest, AResizeDuringASlideShowsTheNewPageAtOnce) {
    TempDevice device;
    WriteShortcut(CategoryFolder("Applications"), "Calendar.lnk");
    std::vector<uint32_t> fresh = StartedThere(device, 400, 640, 0).pixels;
    HWND window = StartLauncher(device.root(), "", 240, 320);
    ASSERT_NE(window, nullptr);
    HostAdvance(1000);
    StartTransition(window, SlideForward, 300);
    HostAdvance(100);
    ASSERT_TRUE(pageTransition.active);
    HostResizeScreen(400, 640);
    HostPumpMessages();
    EXPECT_FALSE(pageTransition.active);
    EXPECT_EQ(ScreenPixels(400, 640), fresh);
    DestroyWindow(window);
    HostPumpMessages();
}

// A long page scrolled to its end keeps the rows it showed on a screen of another scale, and stays
// within its range where the new screen shows more of it: never past its end, never empty below.
TEST(ScreenChoiceTest, AScrolledPageStaysInItsRangeOnAResizedScreen) {
    const ScreenChange changes[] = {
        {480, 640, 480, 800},  // taller: the end comes up
        {480, 800, 480, 640},  // shorter: the offset stays
        {480, 640, 240, 320},  // 2 to 1
        {240, 320, 480, 800},  // 1 to 2
    };
    for (const ScreenChange& c : changes) {
        SCOPED_TRACE(testing::Message() << c.fromWidth << "x" << c.fromHeight << " to " << c.toWidth << "x"
                                        << c.toHeight);
        TempDevice device;
        std::string folder = CategoryFolder("Applications");
        for (int i = 10; i < 40; ++i) WriteShortcut(folder, "Program " + std::to_string(i) + ".lnk");

        HWND window = StartLauncher(device.root(), "", c.fromWidth, c.fromHeight);
        ASSERT_NE(window, nullptr);
        HostAdvance(1000);
        ScrollTo(window, 0x7FFFFFFF, 300);
        HostAdvance(1000);
        LONG atEnd = CurrentFrame()->scroll;
        ASSERT_GT(atEnd, 0);
        int fromScale = displayScale;
        HostResizeScreen(c.toWidth, c.toHeight);
        HostAdvance(1000);
        LONG scroll = CurrentFrame()->scroll;
        EXPECT_GE(scroll, 0);
        EXPECT_LE(scroll, listGeometry.maxScroll);
        std::vector<uint32_t> resized = ScreenPixels(c.toWidth, c.toHeight);
        DestroyWindow(window);
        HostPumpMessages();

        // The same first row as before, or the end where the page no longer reaches that far.
        PageSeen fresh = StartedThere(device, c.toWidth, c.toHeight,
                                      atEnd * ComputeDisplayScale(c.toWidth, c.toHeight) / fromScale);
        EXPECT_EQ(scroll, fresh.scroll);
        EXPECT_EQ(resized, fresh.pixels);
    }
}

}  // namespace
