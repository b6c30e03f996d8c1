// The launcher started with the real InitInstance under the headless presenter: the first page,
// the command line, and the dispatcher's handling of each command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "launcher_harness.h"
#include "tests/support/temp_device.h"
#include "platform/host/testing.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/display_scale.h"
#include "shared/skin/skin.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"

namespace {

// Runs the launcher's window on a temporary device and checks what command-line options, commands
// and system notices do to it. The fixture puts one shortcut in each category's folder; a test
// starts the launcher, sends it messages, then reads its globals (navigation stack, tabs, item
// store, scroll) and the cache files on the device. Opening a category takes its records from the
// cache file when there is one, while a refresh scans the folder and rewrites that file, so a
// shortcut added after the first scan shows which of the two happened. The last test leaves the
// fixture out to get a page of exactly 3000 rows.
class ShellTest : public ::testing::Test {
protected:
    TempDevice device;
    HWND window = nullptr;

    // The shortcuts are named after their folder, as in "Applications Tool", so the first record's
    // name tells a test which category the item store holds. The launcher is not started here,
    // which lets a test add shortcuts or write a cache file before the first scan.
    void SetUp() override {
        const char* folders[CATEGORY_COUNT] = {"Office Mobile", "Multimedia", "Applications", "Connections",
                                               "System Tools"};
        HostStartTest(device.root());
        CacheFile(u"sApps.dat");
        for (const char* folder : folders) WriteShortcut(CategoryFolder(folder), std::string(folder) + " Tool.lnk");
    }
    // Runs before the device member is destroyed, so the window is gone while its files still
    // exist. IsWindow covers the tests that destroy the window themselves and leave the old handle
    // in the member.
    void TearDown() override {
        if (window != nullptr && IsWindow(window)) DestroyWindow(window);
        HostPumpMessages();
    }
    // May be called again within one test once the previous window is destroyed; the device, with
    // its caches and settings, carries over. A failed ASSERT_NE returns from this helper only, not
    // from the test that called it.
    void Start(const std::string& commandLine, int width = 240, int height = 320) {
        window = StartLauncher(device.root(), commandLine, width, height);
        ASSERT_NE(window, nullptr);
    }
    // Posts the command and pumps the queue, so a further command that the handler posts, such as
    // the refresh of a stale page, has also run by the time this returns.
    void Command(WPARAM id, LPARAM argument = 0) {
        PostMessageW(window, WM_COMMAND, id, argument);
        HostPumpMessages();
    }
    // A page is titled by the item in the frame below its own. At depth 1 that is frame 0, which
    // is no page (category -1) and only carries the category's title; at depth 2 it is the item
    // that was entered.
    std::string PageTitle() { return ItemName(navStack[navDepth - 1].item); }
    // Gives an empty string for an empty page, as records[0] may be read only when the count is
    // above 0.
    std::string FirstName() { return itemStore.count > 0 ? ItemName(itemStore.records[0]) : ""; }
};

TEST_F(ShellTest, TheFirstPageIsApplicationsAtDepthOne) {
    Start("");
    EXPECT_EQ(navDepth, 1);
    EXPECT_EQ(navStack[1].category, CATEGORY_APPLICATIONS);
    // Frame 0 lies under the root page: category -1 marks it as no page, and the tag of its item
    // is the title's number, 0 for Applications.
    EXPECT_EQ(navStack[0].category, -1);
    EXPECT_EQ(navStack[0].item.tag, 0);
    EXPECT_EQ(PageTitle(), "Applications");
    EXPECT_EQ(currentTab, 2);
    EXPECT_EQ(highlightedTab, 2);
    EXPECT_EQ(FirstName(), "Applications Tool");
    EXPECT_EQ(mainWindow, window);
    // The first argument is the window class, so this finds the launcher by class name whatever
    // its title is.
    EXPECT_EQ(FindWindowW(u"Tarvel", nullptr), window);
    EXPECT_TRUE(FileExists(CacheFile(u"sApps.dat")));
}

// The fixture's device is new for each test, so the values read here were put there by this start.
// The numeric settings are read and compared as text too.
TEST_F(ShellTest, TheFirstStartWritesTheSixSettings) {
    Start("");
    const WCHAR* names[] = {u"ExitOnMinimize", u"ExitOnAction", u"FastGraphics", u"FullScreen", u"Skin", u"Language"};
    const char* values[] = {"0", "0", "0", "1", "default", "english"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(Narrow(names[i]));
        WCHAR value[64];
        ReadRegistryString(value, 64, u"Software\\Morvane\\Tarvel", names[i], nullptr);
        EXPECT_EQ(Narrow(value), values[i]);
    }
}

// An option counts wherever its text occurs, so "-connectionsxyz" still opens Connections. With
// two options the launcher's table decides: "-system -office" opens Office Mobile. Text that
// matches no option, "-System" included, leaves the default page.
TEST_F(ShellTest, TheCommandLineChoosesTheCategory) {
    struct Row {
        const char* commandLine;
        LONG category;
        const char* title;
    } rows[] = {
        {"-office", CATEGORY_OFFICE, "Office Mobile"},
        {"-system -office", CATEGORY_OFFICE, "Office Mobile"},  // table order wins, not text order
        {"-system", CATEGORY_SYSTEM, "System Tools"},
        {"-connectionsxyz", CATEGORY_CONNECTIONS, "Connections"},
        {"-multimedia -add", CATEGORY_MULTIMEDIA, "Multimedia"},
        {"-System", CATEGORY_APPLICATIONS, "Applications"},  // case-sensitive
        {"", CATEGORY_APPLICATIONS, "Applications"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commandLine);
        Start(row.commandLine);
        EXPECT_EQ(navDepth, 1);
        EXPECT_EQ(navStack[1].category, row.category);
        EXPECT_EQ(PageTitle(), row.title);
        EXPECT_EQ(currentTab, row.category);
        // The next row starts a launcher of its own, so this window and its pending messages have
        // to go first.
        DestroyWindow(window);
        HostPumpMessages();
    }
}

// The scale comes from the shorter side against 240: 320 / 240 is 1.33 and still gives 1, while
// 480 / 240 gives 2 for both 480 x 640 and 480 x 800. Turning 240 x 320 to 320 x 240 changes
// nothing.
TEST_F(ShellTest, DisplayScaleFollowsTheShorterSide) {
    struct Row {
        int width, height, scale;
    } rows[] = {{240, 320, 1}, {320, 320, 1}, {320, 240, 1}, {480, 640, 2}, {480, 800, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_EQ(ComputeDisplayScale(row.width, row.height), row.scale);
        Start("", row.width, row.height);
        EXPECT_EQ(displayScale, row.scale);
        struct Font {
            HFONT font;
            LONG units;
            LONG weight;
        } fonts[] = {{statusFont, 13, FW_MEDIUM}, {listFont, 20, FW_MEDIUM}, {valueFont, 12, FW_SEMIBOLD}};
        for (const Font& font : fonts) {
            LOGFONTW made = {};
            ASSERT_EQ(GetObjectW(font.font, sizeof(made), &made), static_cast<int>(sizeof(made)));
            // Font heights are given in units of scale 1: the list font's 20 is 20 pixels on 240 x
            // 320 and 40 on 480 x 640. The weight does not scale.
            EXPECT_EQ(made.lfHeight, font.units * row.scale);
            EXPECT_EQ(made.lfWeight, font.weight);
        }
        DestroyWindow(window);
        HostPumpMessages();
    }
}

// What the command line posts, in order, before any of it runs.
TEST_F(ShellTest, TheCommandLinePostsTheFirstOptionOfTheTableAndTheAdd) {
    // At most one category command is expected, followed by CMD_ADD if "-add" occurs.
    // "x-multimediax" matches inside a word, and "-Office -ADD" posts nothing because case counts.
    struct Row {
        const char* commandLine;
        std::vector<WPARAM> posted;
    } rows[] = {
        {"-system -add", {CMD_SYSTEM, CMD_ADD}},
        {"-system -office", {CMD_OFFICE}},
        {"-add", {CMD_ADD}},
        {"x-multimediax", {CMD_MULTIMEDIA}},
        {"-Office -ADD", {}},
        {"", {}},
    };
    // One launcher serves all the rows: HandleCommandLine only posts, and the loop below takes the
    // commands out unrun, so no row changes the page for the next.
    Start("");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commandLine);
        std::u16string text = Wide(row.commandLine);
        HandleCommandLine(window, text.c_str());
        std::vector<WPARAM> posted;
        MSG message;
        // WM_COMMAND as both ends of the filter leaves every other message in the queue. PM_REMOVE
        // empties it of commands, so a row cannot see those of the row before.
        while (PeekMessageW(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            EXPECT_EQ(message.lParam, 0);
            posted.push_back(message.wParam);
        }
        EXPECT_EQ(posted, row.posted);
    }
}

TEST_F(ShellTest, OpeningACategoryMakesItsRootPageAndSlidesItUp) {
    // The title's number is not the category's number: Applications is category 2 but title 0.
    // Keeping both in the row catches a mix-up of the two.
    struct Row {
        LONG category;
        LONG titleNumber;
        const char* title;
        const WCHAR* cacheFile;
    } rows[] = {
        {CATEGORY_CONNECTIONS, 3, "Connections", u"sConn.dat"},
        {CATEGORY_OFFICE, 1, "Office Mobile", u"sOffice.dat"},
        {CATEGORY_MULTIMEDIA, 2, "Multimedia", u"sMedia.dat"},
        {CATEGORY_SYSTEM, 4, "System Tools", u"sSys.dat"},
        {CATEGORY_APPLICATIONS, 0, "Applications", u"sApps.dat"},
    };
    Start("");
    // Lets the first page finish its own 300 ms entrance, so the scroll starts from 0 before the
    // first category is opened.
    HostAdvance(400);
    ASSERT_EQ(navStack[1].scroll, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        Command(CMD_OPEN_CATEGORY, row.category);
        EXPECT_EQ(navDepth, 1);
        EXPECT_EQ(navStack[0].category, -1);
        EXPECT_EQ(navStack[0].item.tag, row.titleNumber);
        EXPECT_EQ(PageTitle(), row.title);
        EXPECT_EQ(navStack[1].category, row.category);
        EXPECT_EQ(navStack[1].selection, -1);
        EXPECT_EQ(currentTab, row.category);
        EXPECT_EQ(highlightedTab, row.category);
        EXPECT_EQ(FirstName(), std::string(row.title) + " Tool");
        // The cache must hold exactly the records on screen, byte for byte, whether this opening
        // scanned the folder or read the file.
        EXPECT_EQ(ReadHostFile(CacheFile(row.cacheFile)), RecordBytes(StoreRecords()));
        // One list height below, then up into view over 300 ms.
        EXPECT_EQ(navStack[1].scroll, -screenLayout.listAreaHeight);
        EXPECT_EQ(scrollState.scrollDistance, screenLayout.listAreaHeight);
        EXPECT_EQ(scrollState.scrollDuration, 300.0);
        // Halfway through the 300 ms the page is still below its place (a negative scroll); the
        // 250 ms after that bring the total to 400, past the end of the motion.
        HostAdvance(150);
        EXPECT_LT(navStack[1].scroll, 0);
        HostAdvance(250);
        EXPECT_EQ(navStack[1].scroll, 0);
    }
}

TEST_F(ShellTest, ARefreshOfAShorterListPullsTheScrollBackIntoRange) {
    std::string folder = CategoryFolder("Applications");
    for (int i = 0; i < 30; ++i) WriteShortcut(folder, "App " + std::to_string(100 + i) + ".lnk");
    Start("");
    HostAdvance(400);
    // The 30 shortcuts written above and the fixture's own "Applications Tool".
    ASSERT_EQ(itemStore.count, 31);
    // The end of the 31-row list, an offset the shorter list will no longer reach.
    navStack[1].scroll = listGeometry.maxScroll;
    // Removes App 100 to App 118. The 11 left, with the fixture's shortcut, make 12 rows.
    for (int i = 0; i < 19; ++i) std::filesystem::remove(folder + "/App " + std::to_string(100 + i) + ".lnk");
    Command(CMD_REFRESH);
    EXPECT_EQ(itemStore.count, 12);
    // The cache is a plain run of 660-byte records, so its size gives the row count: 12 x 660 =
    // 7920.
    EXPECT_EQ(ReadHostFile(CacheFile(u"sApps.dat")).size(), 12 * 660u);
    // Rows are 36 pixels high at scale 1, so the content is 12 x 36 = 432 pixels, and the last
    // offset is what exceeds the list area.
    LONG shorterEnd = 12 * 36 - screenLayout.listAreaHeight;
    ASSERT_EQ(listGeometry.maxScroll, shorterEnd);
    HostAdvance(400);
    EXPECT_EQ(navStack[1].scroll, shorterEnd);
}

TEST_F(ShellTest, ARefreshRescansAndACategoryOpeningReadsTheCache) {
    Start("");
    // Written after the start has scanned and cached the folder, so the cache lacks it: the
    // opening still shows 1 record, and the refresh finds 2. "Abacus" sorts before "Applications
    // Tool", hence the new first name.
    WriteShortcut(CategoryFolder("Applications"), "Abacus.lnk");
    Command(CMD_OPEN_CATEGORY, CATEGORY_APPLICATIONS);
    EXPECT_EQ(itemStore.count, 1);
    Command(CMD_REFRESH);
    EXPECT_EQ(itemStore.count, 2);
    EXPECT_EQ(FirstName(), "Abacus");
    EXPECT_EQ(ReadHostFile(CacheFile(u"sApps.dat")).size(), 2 * 660u);
}

TEST_F(ShellTest, IgnoredCommandsChangeNothing) {
    Start("");
    ShortcutItem item;
    // CMD_ENTER works on the selected item, so one has to be selected before the page can be
    // entered.
    SelectItem(0, &item);
    Command(CMD_ENTER, CATEGORY_OFFICE);
    ASSERT_EQ(navDepth, 2);
    EXPECT_EQ(navStack[2].category, CATEGORY_OFFICE);
    EXPECT_EQ(currentTab, CATEGORY_OFFICE);
    EXPECT_EQ(PageTitle(), "Applications Tool");  // the entered page is titled by its parent item

    struct Row {
        const char* what;
        WPARAM id;
        LPARAM argument;
        bool select;
    } rows[] = {
        {"enter on a full stack", CMD_ENTER, CATEGORY_SYSTEM, true},
        {"open above 4", CMD_OPEN_CATEGORY, 5, false},
        {"open negative", CMD_OPEN_CATEGORY, -1, false},
        {"activate beyond the page", CMD_ACTIVATE_ITEM, 40, false},
        {"unknown id 99", 99, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The first row selects an item so that only the full stack can be the reason for refusing
        // it. The selection comes before the snapshot, so nothing it changes is counted against
        // the command.
        if (row.select) SelectItem(0, &item);
        PageFrame before[NAV_STACK_DEPTH];
        std::memcpy(before, navStack, sizeof(before));
        LONG depth = navDepth;
        Command(row.id, row.argument);
        EXPECT_EQ(navDepth, depth);
        // Comparing the whole stack as bytes also catches a change in a frame that is not on
        // screen, or in a scroll or selection.
        EXPECT_EQ(std::memcmp(before, navStack, sizeof(before)), 0);
        EXPECT_EQ(itemStore.count, 1);
    }

    Command(CMD_BACK, 0);
    EXPECT_EQ(navDepth, 1);
    EXPECT_EQ(navStack[1].category, CATEGORY_APPLICATIONS);
    EXPECT_EQ(currentTab, CATEGORY_APPLICATIONS);
    // The item store holds the records of the shown page only, so going back has to fill it again
    // with those of Applications.
    EXPECT_EQ(FirstName(), "Applications Tool");
    Command(CMD_BACK, 300);  // nothing to go back to on a root page
    EXPECT_EQ(navDepth, 1);
    EXPECT_EQ(navStack[1].category, CATEGORY_APPLICATIONS);
}

TEST_F(ShellTest, EnterWithoutASelectionIsIgnored) {
    Start("");
    // The entered page would take its title from the selected item; with none selected there is
    // nothing to enter, and the depth stays 1.
    ClearSelection();
    Command(CMD_ENTER, CATEGORY_OFFICE);
    EXPECT_EQ(navDepth, 1);
}

TEST_F(ShellTest, WmCommand99OnlyRepaints) {
    Start("");
    HostPumpMessages();
    std::string cacheBefore = ReadHostFile(CacheFile(u"sApps.dat"));
    PageFrame before[NAV_STACK_DEPTH];
    std::memcpy(before, navStack, sizeof(before));
    ValidateRect(window, nullptr);
    // Sent, so the repaint it asks for is seen before anything else could paint.
    SendMessageW(window, WM_COMMAND, 99, 0);
    EXPECT_EQ(std::memcmp(before, navStack, sizeof(before)), 0);
    EXPECT_EQ(ReadHostFile(CacheFile(u"sApps.dat")), cacheBefore);
    MSG pending;
    // A handler that passed the work on by posting another command would leave it waiting here.
    // PM_NOREMOVE looks without taking it out.
    EXPECT_FALSE(PeekMessageW(&pending, window, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
}

TEST_F(ShellTest, ActivatingAShortcutStartsItsProgramAndKeepsThePage) {
    // Every sample shortcut points at the phone program; here it leaves a marker.
    std::string marker = device.parent() + "/started";
    WriteHostFile(device.Path("Windows/cprog.exe"), "#!/bin/sh\necho started > '" + marker + "'\n");
    std::filesystem::permissions(device.Path("Windows/cprog.exe"), std::filesystem::perms::owner_all);
    Start("");
    Command(CMD_ACTIVATE_ITEM, 0);
    EXPECT_EQ(navDepth, 1);
    EXPECT_EQ(navStack[1].category, CATEGORY_APPLICATIONS);
    EXPECT_EQ(selectedIndex, -1);
    // The program runs as a process of its own, in real time, so advancing the host's clock would
    // not help. The wait ends as soon as the marker appears, or after 500 x 10 ms = 5 seconds.
    for (int i = 0; i < 500 && !FileExists(marker); ++i) usleep(10000);
    EXPECT_TRUE(FileExists(marker));
}

TEST_F(ShellTest, TheCallCountMarksMultimediaStale) {
    Start("-multimedia");
    ASSERT_EQ(navStack[1].category, CATEGORY_MULTIMEDIA);
    // Added after Multimedia was scanned, so only a new scan can bring the count to 2.
    WriteShortcut(CategoryFolder("Multimedia"), "Camera.lnk");
    SendMessageW(window, WM_CALLCOUNT, 0, 0);
    HostPumpMessages();
    // Whether the window is in front is left to the host, and the test follows either path to the
    // same result.
    bool inFront = GetForegroundWindow() == window;
    // In front, the page is rescanned at once; behind, at its next opening.
    if (!inFront) Command(CMD_OPEN_CATEGORY, CATEGORY_MULTIMEDIA);
    EXPECT_EQ(itemStore.count, 2);
    EXPECT_EQ(multimediaStale, 0);
}

TEST_F(ShellTest, TheCallCountWaitsForMultimediaWhileAnotherPageShows) {
    Start("-multimedia");
    ASSERT_EQ(itemStore.count, 1);
    Command(CMD_OPEN_CATEGORY, CATEGORY_OFFICE);
    WriteShortcut(CategoryFolder("Multimedia"), "Camera.lnk");
    std::string mediaCache = ReadHostFile(CacheFile(u"sMedia.dat"));
    SendMessageW(window, WM_CALLCOUNT, 0, 0);
    HostPumpMessages();
    // With Office on screen the notice only sets the mark: neither the shown records nor the
    // Multimedia cache may change until that page is opened.
    EXPECT_EQ(multimediaStale, 1);
    EXPECT_EQ(navStack[1].category, CATEGORY_OFFICE);
    EXPECT_EQ(FirstName(), "Office Mobile Tool");
    EXPECT_EQ(ReadHostFile(CacheFile(u"sMedia.dat")), mediaCache);
    // The next opening reads the old cache, then the refresh it posts rescans.
    Command(CMD_OPEN_CATEGORY, CATEGORY_MULTIMEDIA);
    EXPECT_EQ(itemStore.count, 2);
    EXPECT_EQ(FirstName(), "Camera");
    EXPECT_EQ(multimediaStale, 0);
    EXPECT_EQ(ReadHostFile(CacheFile(u"sMedia.dat")).size(), 2 * 660u);
}

// The Start menu's change value: the page on screen is scanned again at once when its category
// is among those changed (or when a change was missed, which may have touched any), else it
// keeps its records and the changed category is scanned when it is next opened.
TEST_F(ShellTest, AStartMenuChangeRefreshesThePagesOfTheCategoriesItChanged) {
    // The value holds a change number above the low five bits and one bit per category in them.
    // After change 1, the number 2 (2 << 5 = 64) is the next one, so its bits tell everything. The
    // number 3 (3 << 5 = 96) means change 2 was missed and its bits are lost, so Multimedia is
    // scanned although only Office's bit is set.
    struct Case {
        const char* what;
        DWORD value;   // written after one change seen
        int onScreen;  // Multimedia's records just after the notice
    } cases[] = {
        {"multimedia changed", (2 << CATEGORY_COUNT) | (1 << CATEGORY_MULTIMEDIA) | (1 << CATEGORY_OFFICE), 2},
        {"office changed", (2 << CATEGORY_COUNT) | (1 << CATEGORY_OFFICE), 1},
        {"a change missed", (3 << CATEGORY_COUNT) | (1 << CATEGORY_OFFICE), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The device is shared by the cases, so the shortcuts and caches of the previous one are
        // removed; otherwise the page would not start with a single record.
        for (const char* shortcut : {"Multimedia\\Camera.lnk", "Office Mobile\\Writer.lnk"})
            std::filesystem::remove(HostPath((u"\\Windows\\Start Menu\\Programs\\" + Wide(shortcut)).c_str()));
        for (const WCHAR* cache : {u"sOffice.dat", u"sMedia.dat"}) std::filesystem::remove(CacheFile(cache));
        // Both pages scanned and cached, Multimedia on screen.
        Start("-office");
        Command(CMD_OPEN_CATEGORY, CATEGORY_MULTIMEDIA);
        ASSERT_EQ(itemStore.count, 1);
        // Sets the last change the launcher has seen, against which it compares the number in the
        // registry.
        startMenuChanges = 1;
        WriteShortcut(CategoryFolder("Multimedia"), "Camera.lnk");
        WriteShortcut(CategoryFolder("Office Mobile"), "Writer.lnk");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, START_MENU_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, START_MENU_CHANGES, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.value), sizeof c.value);
        RegCloseKey(key);
        // The message carries no value of its own; the launcher reads it from the registry, so it
        // has to be written first.
        SendMessageW(window, WM_STARTMENUCHANGE, 0, 0);
        HostPumpMessages();
        EXPECT_EQ(itemStore.count, c.onScreen);
        // Office changed in every case: its next opening scans it, though its cache is there.
        Command(CMD_OPEN_CATEGORY, CATEGORY_OFFICE);
        EXPECT_EQ(itemStore.count, 2);
        DestroyWindow(window);
        HostPumpMessages();
    }
}

TEST_F(ShellTest, OnlyASelectableRowCanBeActivated) {
    ShortcutItem separator = MakeItem("Separator", "\\Windows\\none.lnk");
    separator.kind = 0;
    // Written before the start, so the launcher reads these two records instead of scanning the
    // folder, which holds only one shortcut. This is how a row of kind 0 gets onto the page.
    WriteHostFile(CacheFile(u"sApps.dat"),
                  RecordBytes({separator, MakeItem("Tool", "\\Windows\\none.lnk")}));
    Start("");
    ASSERT_EQ(itemStore.count, 2);
    struct Row {
        const char* what;
        LPARAM index;
        bool activated;
    } rows[] = {
        {"a row whose kind is not 1", 0, false},
        {"beyond the page", 2, false},
        {"negative", -1, false},
        {"a shortcut", 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A known selection makes the outcome visible: a refused command leaves it at 1, an
        // activated shortcut clears it to -1.
        selectedIndex = 1;
        Command(CMD_ACTIVATE_ITEM, row.index);
        // An activated shortcut leaves the page with its selection cleared.
        EXPECT_EQ(selectedIndex, row.activated ? -1 : 1);
        EXPECT_EQ(navDepth, 1);
        EXPECT_EQ(navStack[1].category, CATEGORY_APPLICATIONS);
    }
}

TEST_F(ShellTest, AMessageOutsideTheMapReachesTheDefaultProcedure) {
    for (size_t i = 0; i < MESSAGE_MAP_ROWS; ++i) {
        // Each message may have one row only, so the handler found for it does not depend on the
        // order of the map.
        for (size_t j = i + 1; j < MESSAGE_MAP_ROWS; ++j) EXPECT_NE(messageMap[i].message, messageMap[j].message);
        EXPECT_NE(messageMap[i].handler, nullptr);
    }
    Start("");
    EXPECT_EQ(LauncherWindowProc(window, WM_KEYUP, VK_RETURN, 0), DefWindowProcW(window, WM_KEYUP, VK_RETURN, 0));
    // WM_CLOSE is not in the map: the default procedure ends the launcher.
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    // The window is already destroyed, so TearDown is left nothing to close.
    window = nullptr;
}

}  // namespace

namespace {

// Uses no fixture, whose extra "Applications Tool" would make 3001 records.
TEST(LongPageTest, ThreeThousandShortcutsOpenCacheAndCompose) {
    TempDevice device;
    HostStartTest(device.root());
    CacheFile(u"sApps.dat");
    std::string folder = CategoryFolder("Applications");
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        // The zero padding makes the order by name the order by number: App 0002 comes before App
        // 0010, where "App 10" would sort before "App 2".
        std::snprintf(name, sizeof(name), "App %04d.lnk", i);
        WriteShortcut(folder, name);
    }
    HWND window = StartLauncher(device.root(), "");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(itemStore.count, 3000);
    EXPECT_EQ(ItemName(itemStore.records[0]), "App 0000");
    EXPECT_EQ(ItemName(itemStore.records[2999]), "App 2999");
    EXPECT_EQ(ReadHostFile(CacheFile(u"sApps.dat")), RecordBytes(StoreRecords()));

    // Read back from the cache alone.
    PostMessageW(window, WM_COMMAND, CMD_OPEN_CATEGORY, CATEGORY_APPLICATIONS);
    HostPumpMessages();
    ASSERT_EQ(itemStore.count, 3000);
    // 3000 x 36 = 108000 pixels, more than 16 bits can hold, so heights and offsets need the wider
    // type. The last pixel, 107999, divided by 36 falls in row 2999.
    EXPECT_EQ(listGeometry.contentHeight, 3000 * 36);
    EXPECT_EQ(RowAtOffset(listGeometry.contentHeight - 1), 2999);

    // The last rows drawn at the end of the list.
    CurrentFrame()->scroll = listGeometry.maxScroll;
    // Draws the end of the list directly, then once more through the window's own paint, which
    // UpdateWindow runs at once because the whole window has just been invalidated.
    ComposeFrame(frameBuffer.dc, screenLayout.clientRect, listGeometry.maxScroll);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    HostPumpMessages();
    DestroyWindow(window);
    HostPumpMessages();
}

}  // namespace
