// What the launcher does when it comes to the front, goes to the back or is minimised, by its
// FullScreen and ExitOnMinimize options.
#include <gtest/gtest.h>

#include "launcher_harness.h"
#include "tests/support/temp_device.h"
#include "platform/host/testing.h"
#include "shared/settings/settings_store.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/navigation.h"

namespace {

// Starts the launcher on a temporary device, sends it activation and size messages directly, and
// then checks its window, the quit state and the shared navigation globals. SetUp prepares the
// device before any window exists. Start stores both options in the registry before it creates the
// window, so a test that wants other options has to destroy the old window and start again.
// TearDown destroys a window that is still alive and drains the queue.
class ActivationTest : public ::testing::Test {
protected:
    TempDevice device;
    HWND window = nullptr;

    void SetUp() override {
        HostStartTest(device.root());
        CacheFile(u"sApps.dat");
        WriteShortcut(CategoryFolder("Applications"), "Calc.lnk");
        WriteShortcut(CategoryFolder("Office Mobile"), "Word.lnk");
    }
    void TearDown() override {
        // A test may already have ended the launcher, so the handle is checked before it is used.
        if (window != nullptr && IsWindow(window)) DestroyWindow(window);
        HostPumpMessages();
    }
    void Start(const char* fullScreen, const char* exitOnMinimize) {
        WriteRegistryString(APP_SETTINGS_KEY, Wide(fullScreen).c_str(), u"FullScreen");
        WriteRegistryString(APP_SETTINGS_KEY, Wide(exitOnMinimize).c_str(), u"ExitOnMinimize");
        window = StartLauncher(device.root(), "");
        ASSERT_NE(window, nullptr);
        SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
        HostPumpMessages();
    }
    RECT WindowRect() {
        RECT rect = {};
        GetWindowRect(window, &rect);
        return rect;
    }
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ActivationTest, FullScreenCoversTheScreenAndOtherwiseTheWorkArea) {
    Start("1", "0");
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_TRUE(SameRect(WindowRect(), screen));
    EXPECT_EQ(screenLayout.clientRect.bottom, 320);
    DestroyWindow(window);
    HostPumpMessages();

    Start("0", "0");
    RECT workArea = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    EXPECT_TRUE(SameRect(WindowRect(), workArea));
    // The work area has to be shorter than the 320-pixel screen, or both halves of this test would
    // expect the same rectangle.
    EXPECT_LT(workArea.bottom - workArea.top, 320);
    // The layout was rebuilt for the smaller client, without a status strip.
    EXPECT_EQ(screenLayout.statusRect.bottom, 0);
    EXPECT_EQ(screenLayout.clientRect.bottom, workArea.bottom - workArea.top);
}

TEST_F(ActivationTest, ActivationForgetsAPressAndResetsTheHighlightedTab) {
    Start("1", "0");
    highlightedTab = 4;
    scrollState.buttonDown = true;
    // Start has already sent WA_ACTIVE; this covers activation by a click, after the state of an
    // unfinished press has been planted.
    SendMessageW(window, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_EQ(highlightedTab, currentTab);
    EXPECT_FALSE(scrollState.buttonDown);
}

TEST_F(ActivationTest, ExitOnMinimizeEndsTheLauncherWhenItGoesToTheBack) {
    // For WM_ACTIVATE, lParam is the other window's handle: zero stands for another program's
    // window, and 1 for one of our own, which must leave the launcher running.
    struct Row {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool ends;
    } rows[] = {
        {"another program comes to the front", WM_ACTIVATE, WA_INACTIVE, 0, true},
        {"one of our own windows comes to the front", WM_ACTIVATE, WA_INACTIVE, 1, false},
        {"minimised", WM_SIZE, SIZE_MINIMIZED, 0, true},
        {"restored", WM_SIZE, SIZE_RESTORED, MAKELPARAM(240, 320), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start("1", "1");
        SendMessageW(window, row.message, row.wParam, row.lParam);
        HostPumpMessages();
        EXPECT_EQ(!IsWindow(window), row.ends);
        // The end of the window is the end of the message loop, with exit code 0.
        int exitCode = -1;
        // A launcher that survives must not have asked to quit either. exitCode starts at -1, so
        // the 0 expected below must have been written by the call.
        EXPECT_EQ(HostQuitRequested(&exitCode), row.ends);
        if (row.ends) {
            EXPECT_EQ(exitCode, 0);
        }
        if (IsWindow(window)) DestroyWindow(window);
        HostPumpMessages();
        // Keeps TearDown from using the handle of a window that is already gone.
        window = nullptr;
    }
}

TEST_F(ActivationTest, WithoutExitOnMinimizeTheBackFlagGoesBackOnePage) {
    Start("1", "0");
    ShortcutItem item;
    SelectItem(0, &item);
    // Opens a second page, so navDepth is 2 and there is a page to go back from.
    PostMessageW(window, WM_COMMAND, CMD_ENTER, CATEGORY_OFFICE);
    HostPumpMessages();
    ASSERT_EQ(navDepth, 2);

    SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
    HostPumpMessages();
    EXPECT_EQ(navDepth, 2);  // the flag is not set: it stays where it is
    EXPECT_TRUE(IsWindow(window));

    // With the flag set, the same message takes navDepth from 2 to 1 and clears the flag, so one
    // setting is good for one step back. The page left is navStack[1], the entry at the new depth.
    backOnDeactivate = 1;
    SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
    HostPumpMessages();
    EXPECT_EQ(navDepth, 1);
    EXPECT_EQ(backOnDeactivate, 0);
    EXPECT_EQ(navStack[1].category, CATEGORY_APPLICATIONS);
}

}  // namespace
