// A screen of another size (a resize, a turn, an output scale change) lays the settings list out
// as a start on that screen does, with the open list and the values kept.
#include <algorithm>
#include <string>
#include <vector>

#include "Settings/interaction.h"
#include "Settings/option_model.h"
#include "Settings/settings_view.h"
#include "platform/host/internal/windowing.h"
#include "platform/host/testing.h"
#include "platform/host/windowing/window_state.h"
#include "settings_fixture.h"
#include "shared/skin/display_scale.h"

namespace {

using ScreenFollow = SettingsProgram;

const int SKIN_ROW = 3;

// The screen below the status strip, whose clock follows the host.
std::vector<uint32_t> BelowStrip(int width, int height) {
    const std::vector<uint32_t>& screen = HostComposeScreen();
    size_t strip = static_cast<size_t>(16 * ComputeDisplayScale(width, height)) * width;
    EXPECT_EQ(screen.size(), static_cast<size_t>(width) * height);
    return std::vector<uint32_t>(screen.begin() + std::min(strip, screen.size()), screen.end());
}

struct ScreenChange {
    int fromWidth, fromHeight, toWidth, toHeight;
    bool toEnd;  // the list scrolled as far as it goes before the change
};

TEST_F(ScreenFollow, AResizedScreenShowsWhatAStartThereShowsWithTheListStillOpen) {
    for (int i = 0; i < 12; ++i) AddProgramFile("skin" + std::to_string(i) + ".png");
    const ScreenChange changes[] = {
        {240, 320, 400, 640, false},   // 1 to 2
        {720, 1280, 400, 640, false},  // 3 to 2
        {480, 640, 640, 480, false},   // a turn
        {240, 320, 480, 800, true},    // the end, at twice the scale, is further up than the new end
        {480, 800, 480, 640, true},    // shorter: the offset stays
    };
    for (const ScreenChange& c : changes) {
        SCOPED_TRACE(testing::Message() << c.fromWidth << "x" << c.fromHeight << " to " << c.toWidth << "x"
                                        << c.toHeight << (c.toEnd ? " at the end" : ""));
        auto openTheSkins = [&] {
            Tap(120, RowCentre(SKIN_ROW));
            Advance(1000);
            ASSERT_EQ(expandedRow, SKIN_ROW);
        };
        screenWidth = c.fromWidth;
        screenHeight = c.fromHeight;
        Start();
        openTheSkins();
        if (c.toEnd) {
            StartScrollTo(window, 1 << 20, 300);
            Advance(1000);
            ASSERT_GT(settingsView.scrollPos, 0);
        }
        int fromScale = displayScale;
        int before = settingsView.scrollPos;
        std::vector<std::u16string> values;
        for (int row = 0; row < OPTION_COUNT; ++row) values.push_back(Shown(row));
        HostResizeScreen(c.toWidth, c.toHeight);
        Advance(1000);
        EXPECT_EQ(displayScale, ComputeDisplayScale(c.toWidth, c.toHeight));
        EXPECT_EQ(expandedRow, SKIN_ROW);
        EXPECT_EQ(choiceCount, 13);
        for (int row = 0; row < OPTION_COUNT; ++row) EXPECT_EQ(Shown(row), values[row]);
        int scroll = settingsView.scrollPos;
        EXPECT_GE(scroll, settingsView.scrollMin);
        EXPECT_LE(scroll, settingsView.scrollMax);
        std::vector<uint32_t> resized = BelowStrip(c.toWidth, c.toHeight);
        DestroyWindow(window);
        HostPumpMessages();

        // The same rows in view as before, or the end where the list no longer reaches that far.
        screenWidth = c.toWidth;
        screenHeight = c.toHeight;
        Start();
        openTheSkins();
        StartScrollTo(window, before * displayScale / fromScale, 300);
        Advance(1000);
        EXPECT_EQ(scroll, settingsView.scrollPos);
        EXPECT_EQ(resized, BelowStrip(c.toWidth, c.toHeight));
        DestroyWindow(window);
        HostPumpMessages();
    }
}

}  // namespace
