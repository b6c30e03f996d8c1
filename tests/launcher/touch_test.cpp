// The stylus through the window procedure on the virtual clock: taps and drags, flings stopped by
// a press, the category bar, the index strip and the status strip.
#include <cmath>

#include "launcher_window_fixture.h"
#include "platform/host/windowing/window_state.h"
#include "Tarvel/catalogue/launching.h"
#include "Tarvel/interaction/touch.h"
#include "Tarvel/shell/commands.h"

namespace {

struct Command {
    WPARAM id;
    LPARAM argument;
    bool operator==(const Command& other) const { return id == other.id && argument == other.argument; }
};

std::ostream& operator<<(std::ostream& out, const Command& command) {
    return out << "{" << command.id << ", " << command.argument << "}";
}

class TouchTest : public LauncherWindowTest {
protected:
    // The commands the handlers posted, taken from the queue before anything carries them out.
    std::vector<Command> Posted() {
        std::vector<Command> commands;
        MSG msg;
        while (PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            commands.push_back({msg.wParam, msg.lParam});
        }
        return commands;
    }
    void StartFling(double velocity) {
        scrollState.velocity = velocity;
        scrollState.lastTick = GetTickCount();
        scrollState.scrollActive = true;
        SetTimer(window, TIMER_KINETIC, TIMER_PERIOD_MS, NULL);
    }
    // Row under client y at the current scroll offset.
    LONG RowAt(int y) { return (Scroll() + y - screenLayout.listRect.top) / 36; }
};

// At 240 x 320 with the status strip: title 16-40, list 40-280, category bar 280-320.
TEST_F(TouchTest, TheScreenIsWhereTheseTestsPress) {
    Open(240, 320);
    EXPECT_EQ(screenLayout.listRect.top, 40);
    EXPECT_EQ(screenLayout.categoryBarRect.top, 280);
    EXPECT_EQ(screenLayout.listAreaHeight, 240);
}

// The threshold is 12 units: 24 pixels at 480 x 640.
TEST_F(TouchTest, TwelvePixelsAreATapAndThirteenADrag) {
    struct Row {
        int scale;
        int dx, dy;
        bool tap;
    } rows[] = {
        {1, 0, 12, true},  {1, 0, -12, true},  {1, 0, 13, false}, {1, 0, -13, false}, {1, 100, 0, true},
        {1, -100, 11, true}, {2, 0, 24, true}, {2, 0, -25, false}, {2, 200, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "scale " << row.scale << ", travel " << row.dx << ", " << row.dy);
        Open(240 * row.scale, 320 * row.scale);
        Page(40);
        Scroll() = 100;
        int x = 120 * row.scale - row.dx / 2, y = 150 * row.scale;
        Down(x, y);
        HostAdvance(50);
        Move(x + row.dx / 2, y + row.dy / 2);
        Move(x + row.dx, y + row.dy);
        EXPECT_EQ(scrollState.dragging, !row.tap);
        LONG rowUnderRelease = (Scroll() + y + row.dy - screenLayout.listRect.top) / (36 * row.scale);
        Up(x + row.dx, y + row.dy);
        if (row.tap) {
            EXPECT_EQ(Scroll(), 100);
            EXPECT_EQ(Posted(), (std::vector<Command>{{CMD_ACTIVATE_ITEM, rowUnderRelease}}));
        } else {
            // The list followed the finger, the first step including the travel below the threshold.
            EXPECT_EQ(Scroll(), 100 - row.dy);
            EXPECT_TRUE(Posted().empty());
            EXPECT_TRUE(scrollState.scrollActive);  // released inside the limits: a fling
            EXPECT_FALSE(scrollState.dragging);
        }
        DestroyWindow(window);
        window = NULL;
    }
}

TEST_F(TouchTest, ADragClearsTheSelectionAndMeasuresItsAverageSpeed) {
    Open(240, 320);
    Page(40);
    Scroll() = 200;
    selectedIndex = 3;
    Down(120, 200);
    HostAdvance(40);
    Move(120, 180);
    HostAdvance(40);
    Move(120, 120);
    EXPECT_EQ(selectedIndex, -1);
    EXPECT_EQ(Scroll(), 280);
    EXPECT_DOUBLE_EQ(scrollState.velocity, -80.0 / 80.0);
    Up(120, 120);
    // The fling carries on upwards after the release, slower and slower.
    LONG released = Scroll();
    HostAdvance(11);
    LONG first = Scroll() - released;
    HostAdvance(220);
    LONG later = Scroll();
    HostAdvance(11);
    EXPECT_GT(first, 0);
    EXPECT_GT(Scroll(), later);
    EXPECT_LT(Scroll() - later, first);
}

// A release after a long pause still starts the fling, whose first step then stops it.
TEST_F(TouchTest, AReleaseAfterAPauseStartsAFlingThatStopsAtOnce) {
    Open(240, 320);
    Page(40);
    Scroll() = 200;
    Down(120, 200);
    HostAdvance(40);
    Move(120, 150);
    HostAdvance(2000);
    Up(120, 150);
    EXPECT_TRUE(scrollState.scrollActive);
    HostAdvance(11);
    EXPECT_FALSE(scrollState.scrollActive);
    EXPECT_EQ(Scroll(), 250);
}

// A move in the millisecond of the press counts as one millisecond: the speed stays finite.
TEST_F(TouchTest, AMoveInThePressMillisecondKeepsAFiniteSpeed) {
    Open(240, 320);
    Page(40);
    Scroll() = 200;
    Down(120, 200);
    Move(120, 170);
    EXPECT_TRUE(std::isfinite(scrollState.velocity));
    EXPECT_DOUBLE_EQ(scrollState.velocity, -30.0);
    Up(120, 170);
    EXPECT_TRUE(scrollState.scrollActive);
}

TEST_F(TouchTest, ListsDraggedPastAnEndSpringBack) {
    struct Row {
        const char* what;
        int dy;
        bool toEnd;
    } rows[] = {{"above the top", 100, false}, {"below the end", -100, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Open(240, 320);
        Page(40);
        LONG end = listGeometry.maxScroll;
        Scroll() = row.toEnd ? end : 0;
        Down(120, 150);
        HostAdvance(100);
        Move(120, 150 + row.dy);
        Up(120, 150 + row.dy);
        LONG from = Scroll();
        EXPECT_EQ(from, row.toEnd ? end + 100 : -100);
        // The pull-back eases out over 300 ms: e = 1 - (1 - t/300)^3 at each 11 ms step.
        for (int t = 11; t < 300; t += 11) {
            HostAdvance(11);
            double x = t / 300.0;
            double e = std::pow(x - 1.0, 3.0) + 1.0;
            LONG distance = (row.toEnd ? end : 0) - from;
            ASSERT_EQ(Scroll(), from + static_cast<LONG>(e * distance)) << "at " << t << " ms";
        }
        HostAdvance(11);
        EXPECT_EQ(Scroll(), row.toEnd ? end : 0);
        EXPECT_FALSE(scrollState.scrollActive);
        DestroyWindow(window);
        window = NULL;
    }
}

TEST_F(TouchTest, APressStopsAFlingAndActsOnlyWhenItWasSlow) {
    struct Row {
        double velocity;
        bool activates;
    } rows[] = {{2.0, false}, {-0.5, false}, {0.1, true}, {-0.05, true}, {0.0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "velocity " << row.velocity);
        Open(240, 320);
        Page(40);
        Scroll() = 300;
        StartFling(row.velocity);
        Down(120, 150);
        EXPECT_EQ(scrollState.velocity, 0.0);
        EXPECT_EQ(scrollState.scrollActive, !row.activates);
        LONG row_under = RowAt(150);
        HostAdvance(50);
        EXPECT_EQ(Scroll(), 300);  // the fling is over
        Up(120, 150);
        EXPECT_FALSE(scrollState.scrollActive);
        EXPECT_FALSE(scrollState.buttonDown);
        if (row.activates) {
            EXPECT_EQ(Posted(), (std::vector<Command>{{CMD_ACTIVATE_ITEM, row_under}}));
        } else {
            EXPECT_TRUE(Posted().empty());
        }
        DestroyWindow(window);
        window = NULL;
    }
}

TEST_F(TouchTest, ATabFollowsTheStylusAlongTheBar) {
    struct Row {
        const char* what;
        int pressX, releaseX;
        Command posted;
    } rows[] = {
        {"tab 0 slid to tab 1", 24, 72, {CMD_OPEN_CATEGORY, 1}},
        {"tab 4 slid to tab 3", 216, 160, {CMD_OPEN_CATEGORY, 3}},
        {"tab 3 slid to the current tab", 168, 120, {CMD_REFRESH, 0}},
        {"tap on tab 4", 200, 200, {CMD_OPEN_CATEGORY, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Open(240, 320);
        Page(40);
        Down(row.pressX, 300);
        EXPECT_TRUE(EqualRect(&screenLayout.selectionRect, &screenLayout.categoryBarRect));
        Move((row.pressX + row.releaseX) / 2, 305);
        Move(row.releaseX, 300);
        EXPECT_EQ(scrollState.pressPoint.x, row.releaseX);
        EXPECT_FALSE(scrollState.dragging);
        Up(row.releaseX, 300);
        EXPECT_EQ(Posted(), (std::vector<Command>{row.posted}));
        EXPECT_EQ(highlightedTab, row.posted.id == CMD_REFRESH ? 2 : row.posted.argument);
        DestroyWindow(window);
        window = NULL;
    }
}

TEST_F(TouchTest, TheSecondTabOpensThroughTheDispatcher) {
    Open(240, 320);
    Page(40);
    Down(24, 300);
    Move(72, 300);
    Up(72, 300);
    HostPumpMessages();
    EXPECT_EQ(currentTab, 1);
    EXPECT_EQ(CurrentFrame()->category, 1);
}

TEST_F(TouchTest, TheIndexStrip) {
    struct Row {
        const char* what;
        LONG tab;
        LONG depth;
        int y;        // pressed at x 230, then moved there
        int movedTo;  // 0: not moved
        bool toEnd;   // else to the top, or half when the tab is not Applications
    } rows[] = {
        {"Applications, inside the list", 2, 1, 200, 0, false},
        {"Applications, dragged below the list", 2, 1, 60, 300, true},
        {"Applications, dragged back up", 2, 1, 279, 100, false},
        {"Office, at the middle height", 0, 1, 160, 0, false},
        {"Office, dragged to the bottom edge", 0, 1, 160, 280, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Open(240, 320);
        Page(60, row.tab);
        navDepth = row.depth;
        Scroll() = 500;
        Down(230, row.y);
        if (row.movedTo) {
            HostAdvance(20);
            Move(230, row.movedTo);
        }
        EXPECT_TRUE(scrollState.scrollActive);
        EXPECT_EQ(scrollState.velocity, INDEX_DRAG_VELOCITY);
        LONG end = listGeometry.maxScroll;
        LONG expected = row.toEnd ? end : row.tab == 2 ? 0 : end / 2;
        EXPECT_EQ(Scroll(), expected);
        Up(230, row.movedTo ? row.movedTo : row.y);
        EXPECT_FALSE(scrollState.scrollActive);
        EXPECT_TRUE(Posted().empty());
        DestroyWindow(window);
        window = NULL;
    }
}

TEST_F(TouchTest, TheIndexStripDoesNothingInsideAFolder) {
    Open(240, 320);
    Page(60, 0);
    navStack[2] = navStack[1];
    navDepth = 2;
    Scroll() = 500;
    Down(230, 160);
    EXPECT_FALSE(scrollState.scrollActive);
    EXPECT_EQ(Scroll(), 500);
    Up(230, 160);
    EXPECT_EQ(Posted(), (std::vector<Command>{{CMD_ACTIVATE_ITEM, RowAt(160)}}));
}

TEST_F(TouchTest, ATapOnTheStatusStripMinimises) {
    Open(240, 320);
    Page(40);
    Down(100, 8);
    EXPECT_TRUE(EqualRect(&screenLayout.selectionRect, &screenLayout.statusRect));
    Move(100, 60);  // never a drag
    EXPECT_FALSE(scrollState.dragging);
    Move(100, 8);
    Up(100, 8);
    EXPECT_TRUE(Posted().empty());
    EXPECT_TRUE(HostFindWindow(window)->minimized);
}

TEST_F(TouchTest, APressOnTheStatusStripIsJudgedByItsRelease) {
    Open(240, 320);
    Page(40);
    Down(100, 8);
    Move(100, 150);
    Up(100, 150);
    EXPECT_EQ(Posted(), (std::vector<Command>{{CMD_ACTIVATE_ITEM, RowAt(150)}}));
    EXPECT_FALSE(HostFindWindow(window)->minimized);
    EXPECT_EQ(Scroll(), 0);
}

TEST_F(TouchTest, TheAddButton) {
    Open(240, 320);
    Page(40);
    Down(225, 20);
    RECT button = {200, 16, 240, 56};
    EXPECT_TRUE(EqualRect(&screenLayout.selectionRect, &button));
    Move(225, 60);  // never a drag
    EXPECT_EQ(Scroll(), 0);
    Up(225, 20);
    EXPECT_EQ(Posted(), (std::vector<Command>{{CMD_ADD, 0}}));
}

// Low on the add button, inside the list, a press lights the button and starts a strip drag; its
// release then only ends the drag.
TEST_F(TouchTest, APressLowOnTheAddButtonStartsAStripDrag) {
    Open(240, 320);
    Page(40);
    Down(225, 50);
    RECT button = {200, 16, 240, 56};
    EXPECT_TRUE(EqualRect(&screenLayout.selectionRect, &button));
    EXPECT_TRUE(scrollState.scrollActive);
    EXPECT_EQ(scrollState.velocity, INDEX_DRAG_VELOCITY);
    Up(225, 50);
    EXPECT_FALSE(scrollState.scrollActive);
    EXPECT_TRUE(Posted().empty());
}

// The dialer's service zone on the status strip switches the service only when a second service
// exists; otherwise a tap there is a tap on the strip.
TEST_F(TouchTest, TheServiceZoneIsATapZoneOnlyWithASecondService) {
    struct Row {
        BYTE present;
        bool switches;
    } rows[] = {{1, true}, {0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "dialerPresent " << int(row.present));
        Open(240, 320);
        Page(40);
        dialerPresent = row.present;
        Down(60, 8);
        EXPECT_TRUE(EqualRect(&screenLayout.selectionRect,
                              row.switches ? &screenLayout.serviceRect : &screenLayout.statusRect));
        Up(60, 8);
        if (row.switches) {
            EXPECT_EQ(Posted(), (std::vector<Command>{{CMD_DIALER_SERVICES, 0}}));
        } else {
            EXPECT_TRUE(Posted().empty());
        }
        EXPECT_EQ(HostFindWindow(window)->minimized, !row.switches);
        dialerPresent = 0;
        DestroyWindow(window);
        window = NULL;
    }
}

TEST_F(TouchTest, ThePressedRowIsHighlightedWithinTheList) {
    struct Row {
        LONG scroll;
        int y;
        RECT expected;  // top and bottom -1: none
    } rows[] = {
        {0, 50, {0, 40, 240, 76}},     // row 0
        {10, 50, {0, 40, 240, 66}},    // row 0, partly scrolled out at the top
        {20, 275, {0, 272, 240, 280}},  // row 7, cut by the category bar
        {0, 200, {0, 0, 0, 0}},         // below the last of three rows
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "scroll " << row.scroll << ", y " << row.y);
        Open(240, 320);
        Page(row.expected.bottom == 0 ? 3 : 40);
        Scroll() = row.scroll;
        HitTest(120, row.y);
        if (row.expected.bottom == 0) {
            EXPECT_EQ(screenLayout.selectionRect.top, -1);
            EXPECT_EQ(screenLayout.selectionRect.bottom, -1);
        } else {
            EXPECT_TRUE(EqualRect(&screenLayout.selectionRect, &row.expected))
                << screenLayout.selectionRect.top << ".." << screenLayout.selectionRect.bottom;
        }
        DestroyWindow(window);
        window = NULL;
    }
}

TEST_F(TouchTest, ATapBelowTheLastRowActivatesNothing) {
    Open(240, 320);
    Page(3);
    Down(120, 40 + 108);  // the last row's bottom line still belongs to it
    Up(120, 40 + 108);
    Down(120, 200);
    Up(120, 200);
    EXPECT_EQ(Posted(), (std::vector<Command>{{CMD_ACTIVATE_ITEM, 2}}));
}

TEST_F(TouchTest, NothingDuringAPageTransition) {
    Open(240, 320);
    Page(40);
    Repaint();
    StartTransition(window, SlideForward, 300);
    ASSERT_TRUE(pageTransition.active);
    Down(120, 150);
    Move(120, 100);
    Up(120, 100);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Scroll(), 0);
}

// A strip drag that a page transition overtakes still ends at the release, with no tap action.
TEST_F(TouchTest, AReleaseDuringATransitionOnlyEndsAStripDrag) {
    Open(240, 320);
    Page(60, 0);
    Down(230, 160);
    ASSERT_TRUE(scrollState.scrollActive);
    Repaint();
    StartTransition(window, SlideForward, 300);
    ASSERT_TRUE(pageTransition.active);
    Up(230, 160);
    EXPECT_FALSE(scrollState.scrollActive);
    EXPECT_FALSE(scrollState.buttonDown);
    EXPECT_TRUE(Posted().empty());
}

// The launcher was activated between the press and the release: the release is not a tap.
TEST_F(TouchTest, AReleaseWithoutASeenPressDoesNothing) {
    Open(240, 320);
    Page(40);
    Down(120, 150);
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    Up(120, 150);
    EXPECT_TRUE(Posted().empty());
}

}  // namespace
