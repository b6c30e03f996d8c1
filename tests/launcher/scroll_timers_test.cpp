// The three motions driven by the window's timers, run on the virtual clock: their figures, their
// ends, and their indifference to a wrap of the tick counter.
#include <cmath>

#include "launcher_window_fixture.h"

namespace {

class ScrollTimersTest : public LauncherWindowTest {
protected:
    void StartFling(double velocity) {
        scrollState.velocity = velocity;
        scrollState.lastTick = GetTickCount();
        scrollState.scrollActive = true;
        SetTimer(window, TIMER_KINETIC, TIMER_PERIOD_MS, NULL);
    }
    // A timer message that arrives now, off the 11 ms grid.
    void TimerNow(UINT_PTR id) { SendMessageW(window, WM_TIMER, id, 0); }
};

TEST_F(ScrollTimersTest, FlingSlowsDownAndStops) {
    Open(240, 320);
    Page(200);
    Scroll() = 3000;  // 2 px/ms under friction carries the list about 2000 px
    StartFling(2.0);
    HostAdvance(11);
    EXPECT_EQ(Scroll(), 3000 - 21);  // 11 x 2 x (1 - 0.011) = 21.758
    EXPECT_DOUBLE_EQ(scrollState.velocity, 2.0 * (1 - 0.011));
    LONG previousStep = 21;
    LONG previous = Scroll();
    for (int step = 0; step < 1000 && scrollState.scrollActive; step++) {
        HostAdvance(11);
        LONG moved = previous - Scroll();
        ASSERT_LE(moved, previousStep);
        previousStep = moved;
        previous = Scroll();
    }
    EXPECT_FALSE(scrollState.scrollActive);
    EXPECT_EQ(scrollState.velocity, 0.0);
    HostAdvance(500);
    EXPECT_EQ(Scroll(), previous);
}

TEST_F(ScrollTimersTest, OvershootComesBackByHalves) {
    Open(240, 320);
    Page(200);
    LONG end = listGeometry.maxScroll;
    Scroll() = end + 40;
    StartFling(-0.3);
    std::vector<LONG> moves;
    for (int step = 0; step < 20 && scrollState.scrollActive; step++) {
        LONG before = Scroll();
        HostAdvance(11);
        moves.push_back(before - Scroll());
    }
    EXPECT_EQ(moves, (std::vector<LONG>{20, 10, 5, 2, 1, 1, 1, 0}));
    EXPECT_EQ(Scroll(), end);
    EXPECT_FALSE(scrollState.scrollActive);
}

TEST_F(ScrollTimersTest, PulledDownListSettlesOnTop) {
    Open(240, 320);
    Page(200);
    Scroll() = -40;
    StartFling(0.0);
    for (int step = 0; step < 20 && scrollState.scrollActive; step++) {
        HostAdvance(11);
    }
    EXPECT_EQ(Scroll(), 0);
}

TEST_F(ScrollTimersTest, LongPauseStopsAFling) {
    Open(240, 320);
    Page(200);
    Scroll() = 500;
    StartFling(2.0);
    scrollState.lastTick -= 1200;
    HostAdvance(11);
    EXPECT_EQ(Scroll(), 500);
    EXPECT_FALSE(scrollState.scrollActive);
}

// Two steps in one millisecond (late messages merged): the overshoot speed stays finite and the
// list still moves towards its end.
TEST_F(ScrollTimersTest, StepInTheSameMillisecond) {
    Open(240, 320);
    Page(200);
    LONG end = listGeometry.maxScroll;
    Scroll() = end + 40;
    StartFling(0.0);
    TimerNow(TIMER_KINETIC);
    EXPECT_TRUE(std::isfinite(scrollState.velocity));
    EXPECT_EQ(Scroll(), end + 20);
    TimerNow(TIMER_KINETIC);
    EXPECT_EQ(Scroll(), end + 10);
}

TEST_F(ScrollTimersTest, ScrollToEasesOut) {
    Open(240, 320);
    Page(200);
    Scroll() = 0;
    ScrollTo(window, 300, 300);
    HostAdvance(150);
    TimerNow(TIMER_SCROLL_TO);
    EXPECT_EQ(Scroll(), 262);  // (1 - 0.5^3) x 300 = 262.5
    EXPECT_TRUE(scrollState.scrollActive);
    HostAdvance(150);
    TimerNow(TIMER_SCROLL_TO);
    EXPECT_EQ(Scroll(), 300);
    EXPECT_FALSE(scrollState.scrollActive);
    Scroll() = 123;  // the timer is gone: nothing moves the list any more
    HostAdvance(100);
    EXPECT_EQ(Scroll(), 123);
}

TEST_F(ScrollTimersTest, ScrollToStopsAFlingAndKeepsToTheEnd) {
    Open(240, 320);
    Page(20);
    Scroll() = 100;
    StartFling(1.0);
    ScrollTo(window, 100000, 300);
    HostAdvance(400);
    EXPECT_EQ(Scroll(), listGeometry.maxScroll);
    EXPECT_FALSE(scrollState.scrollActive);
}

TEST_F(ScrollTimersTest, TransitionProgress) {
    Open(240, 320);
    Page(20);
    Repaint();
    StartTransition(window, SlideForward, 300);
    ASSERT_TRUE(pageTransition.active);
    HostAdvance(150);
    TimerNow(TIMER_TRANSITION);
    EXPECT_EQ(pageTransition.progress, 0.5);
    EXPECT_TRUE(pageTransition.active);
    HostAdvance(150);
    TimerNow(TIMER_TRANSITION);
    EXPECT_EQ(pageTransition.progress, 1.0);
    EXPECT_FALSE(pageTransition.active);  // the paint that drew 1.0 ended it
    HostAdvance(100);
    TimerNow(TIMER_TRANSITION);
    EXPECT_EQ(pageTransition.progress, 1.0);
}

TEST_F(ScrollTimersTest, ZeroLengthTransitionDoesNothing) {
    Open(240, 320);
    Page(20);
    StartTransition(window, SlideBack, 0);
    EXPECT_FALSE(pageTransition.active);
}

// The tick counter wraps between the start of each motion and its first step.
TEST_F(ScrollTimersTest, TickWrapDoesNotDisturbMotion) {
    Open(240, 320, true, 0xFFFFFFFFu - 5);
    Page(200);
    Scroll() = 1000;
    StartFling(2.0);
    HostAdvance(11);
    EXPECT_LT(GetTickCount(), 100u);
    EXPECT_EQ(Scroll(), 1000 - 21);

    Open(240, 320, true, 0xFFFFFFFFu - 100);
    Page(200);
    Scroll() = 0;
    ScrollTo(window, 300, 300);
    HostAdvance(150);
    TimerNow(TIMER_SCROLL_TO);
    EXPECT_EQ(Scroll(), 262);

    Open(240, 320, true, 0xFFFFFFFFu - 100);
    Page(20);
    StartTransition(window, SlideForward, 300);
    HostAdvance(150);
    TimerNow(TIMER_TRANSITION);
    EXPECT_EQ(pageTransition.progress, 0.5);
}

TEST_F(ScrollTimersTest, OtherTimerOnlyUpdates) {
    Open(240, 320);
    Page(200);
    Scroll() = 77;
    TimerNow(4242);
    EXPECT_EQ(Scroll(), 77);
}

}  // namespace
