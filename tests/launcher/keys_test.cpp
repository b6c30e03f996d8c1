// The keys through the host's input and the window procedure: a held key's schedule, the selected
// row kept in view, the tabs, the action and talk keys.
#include "launcher_window_fixture.h"
#include "Tarvel/interaction/keys.h"
#include "Tarvel/shell/commands.h"

namespace {

class KeysTest : public LauncherWindowTest {
protected:
    void Key(unsigned key, bool repeat = false) { SendMessageW(window, WM_KEYDOWN, key, repeat ? (1L << 30) | 1 : 1); }
    std::vector<std::pair<WPARAM, LPARAM>> Posted() {
        std::vector<std::pair<WPARAM, LPARAM>> commands;
        MSG msg;
        while (PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            commands.push_back({msg.wParam, msg.lParam});
        }
        return commands;
    }
};

// Groups of three items: group starts at 0, 3, 6, ...
TEST_F(KeysTest, AHeldDownKeyStepsThenJumpsFromGroupToGroup) {
    Open(240, 320);
    Page(60);
    for (size_t i = 0; i < records.size(); i++) records[i].group = static_cast<LONG>(i / 3);
    struct Row {
        int repeat;  // 0: the fresh press
        LONG selection;
    } rows[] = {
        {0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
        {8, 8},   {9, 9},   {10, 12}, {11, 12}, {12, 12}, {13, 12}, {14, 12}, {15, 15},
        {16, 15}, {17, 15}, {18, 15}, {19, 15}, {20, 18}, {21, 18},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "repeat " << row.repeat);
        // Through the host's input, which marks every press after the first as a repeat.
        HostKey(VK_DOWN, row.repeat > 0);
        HostPumpMessages();
        EXPECT_EQ(keyRepeatCount, row.repeat);
        EXPECT_EQ(selectedIndex, row.selection);
    }
    // A fresh press of any key starts the count again and steps one item.
    HostKey(VK_UP);
    HostPumpMessages();
    EXPECT_EQ(keyRepeatCount, 0);
    EXPECT_EQ(selectedIndex, 17);
}

// On the loaders' pages every item shares one group key: the group step of a held UP goes to the
// first item, that of a held DOWN finds nothing and clears the selection.
TEST_F(KeysTest, GroupStepsOnAPageOfOneGroup) {
    struct Row {
        unsigned key;
        LONG selection;
    } rows[] = {{VK_UP, 0}, {VK_DOWN, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key == VK_UP ? "UP" : "DOWN");
        Open(240, 320);
        Page(60);
        Scroll() = 600;
        selectedIndex = 20;
        Key(row.key);
        for (int n = 1; n < 10; n++) Key(row.key, true);
        EXPECT_EQ(selectedIndex, row.key == VK_UP ? 10 : 30);
        Key(row.key, true);
        EXPECT_EQ(selectedIndex, row.selection);
        DestroyWindow(window);
        window = NULL;
    }
}

// 20 rows of 36 pixels and a list area of 200 (a 240 x 280 screen with the status strip).
TEST_F(KeysTest, TheSelectedRowIsScrolledIntoView) {
    struct Row {
        const char* what;
        LONG scroll, selection;
        unsigned key;
        LONG newSelection, newScroll;
    } rows[] = {
        {"DOWN from the sixth row", 0, 5, VK_DOWN, 6, 216},
        {"UP from the seventh row", 216, 6, VK_UP, 5, 16},
        {"DOWN within the view", 0, 2, VK_DOWN, 3, 0},
        {"DOWN without a selection: the row at the top edge", 36, -1, VK_DOWN, 1, 36},
        {"DOWN without a selection, the top row partly hidden", 50, -1, VK_DOWN, 1, 36},
        {"DOWN without a selection, the top row cut", 20, -1, VK_DOWN, 0, 0},
        {"UP without a selection: the row at the bottom edge", 0, -1, VK_UP, 5, 16},
        {"DOWN near the end stops at the end", 480, 18, VK_DOWN, 19, 520},
        {"DOWN on the last row keeps it", 520, 19, VK_DOWN, 19, 520},
        {"UP on the first row keeps it", 0, 0, VK_UP, 0, 0},
        {"UP to a row above the top", 100, 2, VK_UP, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Open(240, 280);
        ASSERT_EQ(screenLayout.listAreaHeight, 200);
        Page(20);
        Scroll() = row.scroll;
        selectedIndex = row.selection;
        Key(row.key);
        EXPECT_EQ(selectedIndex, row.newSelection);
        EXPECT_EQ(Scroll(), row.newScroll);
        DestroyWindow(window);
        window = NULL;
    }
}

// Home, End, Page Up and Page Down select as the arrows do and bring the row into view the same
// way: backwards to the bottom edge, forwards to the top edge. 20 rows of 36 in a list area of 200
// hold 5 whole rows: a screen of rows.
TEST_F(KeysTest, HomeEndAndThePageKeysSelectAndScroll) {
    struct Row {
        const char* what;
        size_t count;
        LONG unselectable;  // -1: every row is selectable
        LONG scroll, selection;
        unsigned key;
        LONG newSelection, newScroll;
    } rows[] = {
        {"HOME from far down", 20, -1, 400, 12, VK_HOME, 0, 0},
        {"HOME without a selection", 20, -1, 0, -1, VK_HOME, 0, 0},
        {"HOME skips a first row that is not selectable", 20, 0, 300, 9, VK_HOME, 1, 0},
        {"END without a selection", 20, -1, 0, -1, VK_END, 19, 520},
        {"END already in view", 20, -1, 520, 19, VK_END, 19, 520},
        {"PAGE DOWN from the third row", 20, -1, 0, 2, VK_NEXT, 7, 252},
        {"PAGE DOWN within the view", 20, -1, 252, 7, VK_NEXT, 12, 432},
        {"PAGE DOWN without a selection: a screen below the top row", 20, -1, 36, -1, VK_NEXT, 6, 216},
        {"PAGE DOWN past the end: the last row", 20, -1, 480, 17, VK_NEXT, 19, 520},
        {"PAGE DOWN onto a row that is not selectable: the next", 20, 7, 0, 2, VK_NEXT, 8, 288},
        {"PAGE DOWN onto a last row that is not selectable: the one before", 20, 19, 480, 17, VK_NEXT, 18, 520},
        {"PAGE UP from far down", 20, -1, 400, 12, VK_PRIOR, 7, 88},
        {"PAGE UP past the top: the first row", 20, -1, 0, 3, VK_PRIOR, 0, 0},
        {"PAGE UP without a selection: a screen above the bottom row", 20, -1, 360, -1, VK_PRIOR, 10, 360},
        {"HOME on an empty page", 0, -1, 0, -1, VK_HOME, -1, 0},
        {"PAGE DOWN on an empty page", 0, -1, 0, -1, VK_NEXT, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Open(240, 280);
        ASSERT_EQ(screenLayout.listAreaHeight, 200);
        Page(row.count);
        if (row.unselectable >= 0) records[row.unselectable].kind = 2;
        Scroll() = row.scroll;
        selectedIndex = row.selection;
        Key(row.key);
        EXPECT_EQ(selectedIndex, row.newSelection);
        EXPECT_EQ(Scroll(), row.newScroll);
        EXPECT_TRUE(Posted().empty());
        DestroyWindow(window);
        window = NULL;
    }
}

TEST_F(KeysTest, LeftAndRightOpenTheNeighbouringTab) {
    struct Row {
        LONG tab;
        unsigned key;
        LONG opened;  // -1: nothing posted
    } rows[] = {{2, VK_LEFT, 1}, {2, VK_RIGHT, 3}, {0, VK_LEFT, -1}, {0, VK_RIGHT, 1}, {4, VK_RIGHT, -1},
                {4, VK_LEFT, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "tab " << row.tab << (row.key == VK_LEFT ? " LEFT" : " RIGHT"));
        Open(240, 320);
        Page(10, row.tab);
        Key(row.key);
        auto posted = Posted();
        if (row.opened < 0) {
            EXPECT_TRUE(posted.empty());
        } else {
            EXPECT_EQ(posted, (std::vector<std::pair<WPARAM, LPARAM>>{{CMD_OPEN_CATEGORY, row.opened}}));
        }
        DestroyWindow(window);
        window = NULL;
    }
}

TEST_F(KeysTest, LeftInsideAFolderOpensTheTabAsARootPage) {
    Open(240, 320);
    Page(10, 2);
    navStack[2] = navStack[1];
    navDepth = 2;
    Key(VK_LEFT);
    HostPumpMessages();
    EXPECT_EQ(navDepth, 1);
    EXPECT_EQ(currentTab, 1);
    EXPECT_EQ(CurrentFrame()->category, 1);
}

TEST_F(KeysTest, ReturnActivatesTheSelectionAndTalkStartsTheDialer) {
    Open(240, 320);
    Page(10);
    Key(VK_RETURN);
    EXPECT_TRUE(Posted().empty());
    selectedIndex = 4;
    Key(VK_RETURN);
    Key(VK_TTALK);
    EXPECT_EQ(Posted(), (std::vector<std::pair<WPARAM, LPARAM>>{{CMD_ACTIVATE_ITEM, 4}, {CMD_START_DIALER, 0}}));
}

// A mark in the frame shows whether the list was composed again.
TEST_F(KeysTest, TheTalkKeyRepaintsNothing) {
    Open(240, 320);
    Page(10);
    Repaint();
    const COLORREF MARK = RGB(1, 2, 3);
    SetPixel(frameBuffer.dc, 120, 100, MARK);
    Key(VK_TTALK);  // the command it posts repaints when it is carried out, not the key
    EXPECT_EQ(FramePixel(120, 100), MARK);
    Key(VK_DOWN);
    EXPECT_NE(FramePixel(120, 100), MARK);
    EXPECT_EQ(selectedIndex, 0);
}

TEST_F(KeysTest, AKeyStopsAFlingButNotAScrollTo) {
    Open(240, 320);
    Page(60);
    Scroll() = 500;
    scrollState.velocity = 2.0;
    scrollState.lastTick = GetTickCount();
    scrollState.scrollActive = true;
    SetTimer(window, TIMER_KINETIC, TIMER_PERIOD_MS, NULL);
    Key(VK_LEFT + 100);  // a key of no meaning still stops the fling
    EXPECT_FALSE(scrollState.scrollActive);
    EXPECT_EQ(scrollState.velocity, 0.0);
    HostAdvance(100);
    EXPECT_EQ(Scroll(), 500);

    ScrollTo(window, 0, 300);
    HostAdvance(22);
    Key(VK_DOWN);
    HostAdvance(400);
    EXPECT_EQ(Scroll(), 0);
}

TEST_F(KeysTest, KeysDuringAPageTransitionAreIgnored) {
    Open(240, 320);
    Page(10);
    Repaint();
    StartTransition(window, SlideForward, 300);
    ASSERT_TRUE(pageTransition.active);
    Key(VK_DOWN);
    Key(VK_RIGHT);
    EXPECT_EQ(selectedIndex, -1);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(KeysTest, AWheelStepIsAFreshUpOrDown) {
    struct Row {
        WPARAM wParam;
        LONG selection;
    } rows[] = {{8 << 8, 4}, {9 << 8, 2}, {(8 << 8) | 0xF000 | 0x0F, 4}, {7 << 8, 3}, {10 << 8, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "wParam " << std::hex << row.wParam);
        Open(240, 320);
        Page(10);
        selectedIndex = 3;
        keyRepeatCount = 12;
        SendMessageW(window, WM_NAVWHEEL, row.wParam, 0);
        HostPumpMessages();
        EXPECT_EQ(selectedIndex, row.selection);
        EXPECT_EQ(keyRepeatCount, row.selection == 3 ? 12 : 0);
        DestroyWindow(window);
        window = NULL;
    }
}

}  // namespace
