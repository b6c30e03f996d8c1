#include <cmath>
#include <string>

#include "Settings/interaction.h"
#include "Settings/option_model.h"
#include "Settings/settings_view.h"
#include "platform/host/testing.h"
#include "settings_fixture.h"

namespace {

using Touch = SettingsProgram;

TEST_F(Touch, AMoveOfFivePixelsOrLessIsStillATap) {
    struct Case {
        int move;
        bool toggled;
    };
    const Case cases[] = {{0, true}, {5, true}, {-5, true}, {6, false}, {-6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("move " + std::to_string(c.move));
        Store("ExitOnMinimize", u"0");
        Start();
        int y = RowCentre(0);
        HostStylusDown(120, y);
        HostPumpMessages();
        HostAdvance(20);
        HostStylusMove(120, y + c.move);
        HostPumpMessages();
        // The list followed the finger, also below the threshold.
        EXPECT_EQ(settingsView.scrollPos, -c.move);
        HostStylusUp(120, y + c.move);
        HostPumpMessages();
        EXPECT_EQ(Stored("ExitOnMinimize"), std::u16string(c.toggled ? u"1" : u"0"));
        DestroyWindow(window);
    }
}

TEST_F(Touch, ADragReleasedAboveTheTopGlidesBackIn300Ms) {
    Start();
    Drag(120, RowCentre(1), RowCentre(1) + 48);
    ASSERT_EQ(settingsView.scrollPos, -48);
    // After 99 ms: -48 + 48 x ((0.33 - 1)^3 + 1) = -48 + 33.56, cut to -15.
    Advance(99);
    EXPECT_EQ(settingsView.scrollPos, -15);
    Advance(51);
    EXPECT_LT(settingsView.scrollPos, 0);
    EXPECT_GT(settingsView.scrollPos, -48 / 2);  // eased out: most of the way after half the time
    Advance(140);
    EXPECT_LT(settingsView.scrollPos, 0);
    Advance(20);
    EXPECT_EQ(settingsView.scrollPos, 0);
    Advance(100);
    EXPECT_EQ(settingsView.scrollPos, 0);
}

TEST_F(Touch, ADragReleasedBelowTheEndGlidesBackToTheEnd) {
    Start();
    ASSERT_EQ(settingsView.scrollMax, 0);  // six rows fit on the screen
    Drag(120, RowCentre(4), RowCentre(4) - 40);
    ASSERT_EQ(settingsView.scrollPos, 40);
    Advance(GLIDE_BACK_DURATION_MS + 20);
    EXPECT_EQ(settingsView.scrollPos, settingsView.scrollMax);
}

TEST_F(Touch, ADragInsideTheLimitsCoastsAndStopsByItself) {
    for (int i = 0; i < 12; ++i) AddProgramFile("skin" + std::to_string(i) + ".png");
    Start();
    Tap(120, RowCentre(3));
    Advance(OPEN_DURATION_MS + 20);
    ASSERT_GT(settingsView.scrollMax, 200);
    Drag(120, 250, 170);
    int released = settingsView.scrollPos;
    ASSERT_EQ(released, 80);
    Advance(2000);
    EXPECT_GT(settingsView.scrollPos, released);
    int stopped = settingsView.scrollPos;
    Advance(500);
    EXPECT_EQ(settingsView.scrollPos, stopped);
    EXPECT_EQ(settingsTouch.scrollVelocity, 0.0);
}

TEST_F(Touch, TheCoastingSpeedIsTheAverageSinceTheTouchWentDown) {
    for (int i = 0; i < 12; ++i) AddProgramFile("skin" + std::to_string(i) + ".png");
    Start();
    Tap(120, RowCentre(3));
    Advance(OPEN_DURATION_MS + 20);
    // A quick pull of 40 pixels, a long rest, and a slow last pixel before the release.
    HostStylusDown(120, 250);
    HostPumpMessages();
    HostAdvance(10);
    HostStylusMove(120, 210);
    HostPumpMessages();
    HostAdvance(190);
    HostStylusMove(120, 209);
    HostPumpMessages();
    EXPECT_DOUBLE_EQ(settingsTouch.scrollVelocity, -41.0 / 200.0);
    HostStylusUp(120, 209);
    HostPumpMessages();
    ASSERT_EQ(settingsView.scrollPos, 41);
    // One tick of 11 ms: friction takes 1.1 % of the speed, and the step is cut to whole pixels.
    Advance(TIMER_PERIOD_MS);
    EXPECT_DOUBLE_EQ(settingsTouch.scrollVelocity, -41.0 / 200.0 * (1.0 - 0.011));
    EXPECT_EQ(settingsView.scrollPos, 43);
}

TEST_F(Touch, SpeedsStayFiniteWhenNoTimePassed) {
    Start();
    // A move in the same millisecond as the touch-down.
    HostStylusDown(120, 200);
    HostPumpMessages();
    HostStylusMove(120, 230);
    HostPumpMessages();
    EXPECT_TRUE(std::isfinite(settingsTouch.scrollVelocity));
    EXPECT_EQ(settingsView.scrollPos, -30);
    // A pull-back step in the same millisecond as the last move, with the list beyond its top.
    SendMessageW(window, WM_TIMER, TIMER_KINETIC, 0);
    EXPECT_TRUE(std::isfinite(settingsTouch.scrollVelocity));
    EXPECT_EQ(settingsView.scrollPos, -15);
    HostStylusUp(120, 230);
    HostPumpMessages();
    Advance(GLIDE_BACK_DURATION_MS + 20);
    EXPECT_EQ(settingsView.scrollPos, 0);
}

TEST_F(Touch, ATapJustAboveTheFirstRowOfAListPulledDownLessThanARowIsOnTheFirstRow) {
    Start();
    Drag(120, RowCentre(2), RowCentre(2) + 20);
    ASSERT_EQ(settingsView.scrollPos, -20);
    // Before the glide back moves it: the gap above row 0 is 20 pixels high.
    Tap(120, settingsView.listArea.top + 5);
    EXPECT_EQ(Stored("ExitOnMinimize"), std::u16string(u"1"));
}

TEST_F(Touch, KeysDoNothing) {
    Start();
    HostKey(VK_DOWN);
    HostKey(VK_RETURN);
    HostPumpMessages();
    EXPECT_EQ(settingsView.scrollPos, 0);
    EXPECT_EQ(expandedRow, -1);
    EXPECT_EQ(Stored("ExitOnMinimize"), std::u16string(u"0"));
}

}  // namespace
