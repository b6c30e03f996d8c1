/*
 * Drives the settings program with taps and drags to check the lists that open under the Skin and
 * Language rows: which files they offer, what a choice stores, how they animate and scroll, and
 * which download address is formed. Tests put files and stored values in place, call Start, and
 * move the virtual clock with Advance so that an animation can finish. Results are read from
 * shared globals such as choiceEntries, expandedRow and settingsView, from stored values and from
 * screen pixels.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "Settings/interaction.h"
#include "Settings/option_model.h"
#include "Settings/settings_app.h"
#include "Settings/settings_view.h"
#include "platform/host/testing.h"
#include "settings_fixture.h"
#include "shared/skin/skin.h"

namespace {

using ChoiceLists = SettingsProgram;

// The base names of the program folder's files of a pattern, in the order the search returns them.
std::vector<std::u16string> SearchOrder(const char16_t* pattern) {
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string folder(path, length);
    folder.erase(folder.rfind(u'\\') + 1);
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::u16string name(found.cFileName);
        // Both patterns in use end in a three-letter extension, so dropping four characters turns
        // zebra.png, nine characters, into zebra.
        names.push_back(name.substr(0, name.size() - 4));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::vector<std::u16string> Entries() {
    std::vector<std::u16string> entries;
    for (int k = 0; k < choiceCount; ++k) entries.push_back(choiceEntries[k]);
    return entries;
}

// The order is not written down here because it belongs to the file search: the expected list
// comes from the same kind of search, with the download entry added last. notes.txt fits neither
// pattern and must stay out of both lists.
TEST_F(ChoiceLists, ARowOpensTheFilesOfTheFolderInSearchOrderAndThenItsDownloadEntry) {
    for (const char* name : {"zebra.png", "default.png", "Midnight.png", "english.lng", "deutsch.lng", "notes.txt"})
        AddProgramFile(name);
    struct Case {
        int row;
        const char16_t* pattern;
        const char16_t* download;
    };
    const Case cases[] = {{3, u"*.png", u"download more skins..."}, {4, u"*.lng", u"download more languages..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.pattern));
        Start();
        Tap(120, RowCentre(c.row));
        EXPECT_EQ(expandedRow, c.row);
        std::vector<std::u16string> expected = SearchOrder(c.pattern);
        expected.push_back(c.download);
        EXPECT_EQ(Entries(), expected);
        DestroyWindow(window);
    }
}

TEST_F(ChoiceLists, AnEmptyFolderListsOnlyTheDownloadEntry) {
    Start();
    Tap(120, RowCentre(3));
    EXPECT_EQ(Entries(), std::vector<std::u16string>{u"download more skins..."});
}

// The last slot is kept for the download entry: with a capacity of 32, 40 skins are cut to the
// first 31 of the search order, and the rest are left out.
TEST_F(ChoiceLists, FortySkinsFillThirtyOneEntriesAndTheDownloadEntry) {
    for (int i = 0; i < 40; ++i) AddProgramFile("skin" + std::to_string(i) + ".png");
    Start();
    Tap(120, RowCentre(3));
    ASSERT_EQ(choiceCount, CHOICE_CAPACITY);
    std::vector<std::u16string> expected = SearchOrder(u"*.png");
    expected.resize(CHOICE_CAPACITY - 1);
    expected.push_back(u"download more skins...");
    EXPECT_EQ(Entries(), expected);
    // The whole list is drawn and scrolls into view.
    Advance(OPEN_DURATION_MS + 20);
    EXPECT_EQ(settingsView.openListHeight, CHOICE_CAPACITY * ENTRY_HEIGHT);
    EXPECT_EQ(settingsView.scrollMax, 6 * OPTION_ROW_HEIGHT + CHOICE_CAPACITY * ENTRY_HEIGHT - settingsView.viewportHeight);
}

TEST_F(ChoiceLists, AFileWhoseNameAnEntryCannotHoldWholeIsNotListed) {
    // Choosing it would store a cut name that names no file.
    AddProgramFile(std::string(CHOICE_TEXT_CAPACITY, 'n') + ".png");
    // One character shorter is the longest name that fits, so the limit is checked from both
    // sides: the first file is skipped whole and this one is listed uncut.
    AddProgramFile(std::string(CHOICE_TEXT_CAPACITY - 1, 'k') + ".png");
    Start();
    Tap(120, RowCentre(3));
    EXPECT_EQ(Entries(), (std::vector<std::u16string>{U16(std::string(CHOICE_TEXT_CAPACITY - 1, 'k')),
                                                      u"download more skins..."}));
}

// Each entry is looked up by name, since its place depends on the search order. The value must
// change on the tap itself, while the closing animation has only begun; the row's text is checked
// after the list has closed.
TEST_F(ChoiceLists, ChoosingAnEntry) {
    for (const char* name : {"first.png", "second.png", "AUTOMATIC.png"}) AddProgramFile(name);
    std::vector<std::u16string> order = SearchOrder(u"*.png");
    ASSERT_EQ(order.size(), 3u);
    struct Case {
        const char* what;
        std::u16string entry;
        std::u16string stored;
    };
    const Case cases[] = {
        {"a skin stores its base name", u"second", u"second"},
        {"an AUTO entry stores the empty text", u"AUTOMATIC", u""},
        {"the download entry leaves the value", u"download more skins...", u"default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store("Skin", u"default");
        Start();
        Tap(120, RowCentre(3));
        Advance(OPEN_DURATION_MS + 20);
        int k = 0;
        while (k < choiceCount && choiceEntries[k] != c.entry) ++k;
        ASSERT_LT(k, choiceCount);
        // From the row's centre, half a row leads to the list's top, k entries to the wanted one
        // and half an entry to its middle; for k = 2 that is half a row plus two and a half
        // entries. The scroll offset comes off because the content moves up by it.
        int entryY = RowCentre(3) + (OPTION_ROW_HEIGHT / 2 + k * ENTRY_HEIGHT + ENTRY_HEIGHT / 2) -
                     settingsView.scrollPos;
        Tap(120, entryY);
        EXPECT_EQ(Stored("Skin"), c.stored);
        EXPECT_TRUE(settingsView.animating);
        EXPECT_EQ(settingsView.animDirection, ANIM_CLOSE);
        Advance(CLOSE_DURATION_MS + 20);
        EXPECT_EQ(expandedRow, -1);
        EXPECT_EQ(Shown(3), c.stored.empty() ? u"AUTO" : c.stored);
        DestroyWindow(window);
    }
}

// An http or https base gets its query appended, while an empty base, a device path and a file
// address are refused. On refusal the buffer must still come back as an empty string, which the
// second expectation reads.
TEST_F(ChoiceLists, TheDownloadEntriesFormTheirAddressOnlyFromAWebBase) {
    Start();
    struct Case {
        const char16_t* base;
        const char16_t* entry;
        std::u16string address;  // empty: nothing is opened
    };
    std::u16string langid = U16(std::to_string(GetUserDefaultUILanguage()));
    const Case cases[] = {
        {u"https://example.org/tarvel?get=skins", u"download more skins...", u"https://example.org/tarvel?get=skins&vga=1"},
        {u"http://example.org/?x", u"download more languages...", u"http://example.org/?x&langid=" + langid},
        {u"", u"download more skins...", u""},
        {u"\\Windows\\cprog.exe", u"download more skins...", u""},
        {u"file:///etc/passwd", u"download more languages...", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.base));
        CopyText(downloadBaseAddress, c.base);
        WCHAR address[MAX_PATH];
        EXPECT_EQ(FormDownloadAddress(c.entry, address), !c.address.empty());
        EXPECT_EQ(std::u16string(address), c.address);
    }
    // A base that leaves no room for the query would open another, cut address.
    std::u16string longBase = u"https://example.org/" + U16(std::string(235, 'p'));
    // The base has 20 + 235 = 255 characters, which alone would fit in MAX_PATH, 260 with the
    // terminating null. The query &vga=1 adds 6 and makes 261, so the call has to refuse.
    CopyText(downloadBaseAddress, longBase.c_str());
    WCHAR address[MAX_PATH];
    EXPECT_FALSE(FormDownloadAddress(u"download more skins...", address));
}

// The desktop's opener stands in as a program that notes each address it is given.
class DownloadPages : public SettingsProgram {
protected:
    // The script's folder goes to the front of PATH, so a search for xdg-open finds it before an
    // installed one. The base fixture is set up first and, in TearDown, taken down last.
    void SetUp() override {
        SettingsProgram::SetUp();
        std::string folder = device.parent() + "/opener";
        std::filesystem::create_directories(folder);
        record = device.parent() + "/opened.txt";
        std::string opener = folder + "/xdg-open";
        // The script appends its first argument as one line to the record. The temporary stream
        // closes at the end of the statement, so the script is complete on disk before it can be
        // run.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        const char* path = getenv("PATH");
        savedPath = path != nullptr ? path : "";
        setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the old PATH must return before later
        // tests run.
        setenv("PATH", savedPath.c_str(), 1);
        SettingsProgram::TearDown();
    }
    // Opens the row's list and taps its download entry, the only entry of an empty folder.
    void TapDownloadEntry(int row) {
        Start();
        Tap(120, RowCentre(row));
        Advance(OPEN_DURATION_MS + 20);
        // A leftover file would move the download entry down, and the fixed tap position below
        // would hit that file instead.
        ASSERT_EQ(choiceCount, 1);
        Tap(120, RowCentre(row) + OPTION_ROW_HEIGHT);
        Advance(CLOSE_DURATION_MS + 20);
        DestroyWindow(window);
    }
    // Waits in real time, up to 500 x 10 ms = 5 s, because the opener is a separate process that
    // the virtual clock does not drive. Newlines are counted, so a half-written line is not taken
    // as finished. It returns the whole record, so surplus lines show up in the comparison.
    std::string Opened(size_t lines) {
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(record);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if ((size_t)std::count(text.begin(), text.end(), '\n') >= lines) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "<not opened>";
    }
    std::string record;
    std::string savedPath;
};

TEST_F(DownloadPages, OpenOnlyOnceABaseAddressIsSetAndLeaveTheValue) {
    TapDownloadEntry(3);
    Store("DownloadAddress", u"https://example.org/tarvel?get=skins");
    TapDownloadEntry(3);
    // Each opener runs on its own: the next tap waits for the first one's line, so that the two
    // lines cannot come in the other order.
    ASSERT_NE(Opened(1), "<not opened>");
    TapDownloadEntry(4);
    std::string langid = std::to_string(GetUserDefaultUILanguage());
    // The tap without a base address opened nothing: the first line is the second tap's.
    EXPECT_EQ(Opened(2), "https://example.org/tarvel?get=skins&vga=1\n"
                         "https://example.org/tarvel?get=skins&langid=" + langid + "\n");
    EXPECT_EQ(Stored("Skin"), std::u16string(u"default"));
    EXPECT_EQ(Stored("Language"), std::u16string(u"english"));
}

TEST_F(ChoiceLists, TheSkinAddressCarriesTheDisplayScale) {
    screenWidth = 480;
    screenHeight = 640;
    Start();
    ASSERT_EQ(displayScale, 2);
    CopyText(downloadBaseAddress, u"https://example.org/s");
    WCHAR address[MAX_PATH];
    ASSERT_TRUE(FormDownloadAddress(u"download more skins...", address));
    EXPECT_EQ(std::u16string(address), u"https://example.org/s&vga=2");
}

TEST_F(ChoiceLists, TappingTheSkinRowWhileTheLanguageListIsOpenClosesOneThenOpensTheOther) {
    AddProgramFile("default.png");
    AddProgramFile("english.lng");
    Start();
    Tap(120, RowCentre(4));
    Advance(OPEN_DURATION_MS + 20);
    ASSERT_EQ(expandedRow, 4);
    ASSERT_FALSE(settingsView.animating);

    // Only one list is open at a time: the tap starts closing the Language list and leaves row 3
    // in pendingRow until that is done.
    Tap(120, RowCentre(3));
    EXPECT_TRUE(settingsView.animating);
    EXPECT_EQ(settingsView.animDirection, ANIM_CLOSE);
    EXPECT_EQ(expandedRow, 4);
    EXPECT_EQ(pendingRow, 3);
    // A tap while the list closes is ignored.
    Tap(120, RowCentre(0));
    EXPECT_EQ(Stored("ExitOnMinimize"), std::u16string(u"0"));

    // When the close ends, the waiting row opens without another tap, pendingRow goes back to -1
    // and the choice table is filled for skins.
    Advance(CLOSE_DURATION_MS + 10);
    EXPECT_EQ(expandedRow, 3);
    EXPECT_EQ(pendingRow, -1);
    EXPECT_TRUE(settingsView.animating);
    EXPECT_EQ(settingsView.animDirection, ANIM_OPEN);
    EXPECT_EQ(choiceEntries[choiceCount - 1], std::u16string(u"download more skins..."));
    Advance(OPEN_DURATION_MS + 10);
    EXPECT_FALSE(settingsView.animating);
    EXPECT_EQ(settingsView.animProgress, 1.0);
}

TEST_F(ChoiceLists, TappingTheOpenRowOnlyClosesIt) {
    Start();
    Tap(120, RowCentre(3));
    Advance(OPEN_DURATION_MS + 20);
    Tap(120, RowCentre(3));
    Advance(CLOSE_DURATION_MS + 20);
    EXPECT_EQ(expandedRow, -1);
    EXPECT_EQ(settingsView.openListHeight, 0);
}

// Screen pixels are 0x00RRGGBB, skin colours 0x00BBGGRR.
uint32_t ScreenColour(COLORREF colour) {
    // The red and blue bytes trade places: the skin colour 0x00112233 has red 0x33 and blue 0x11
    // and becomes 0x00332211.
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

TEST_F(ChoiceLists, TheListSlidesOutFromUnderItsRowAndPushesTheRowsBelowDown) {
    for (const char* name : {"one.png", "two.png", "three.png"}) AddProgramFile(name);
    Start();
    const int listTop = settingsView.listArea.top + 4 * OPTION_ROW_HEIGHT;  // below the Skin row
    const uint32_t rowColour = ScreenColour(SkinColor(SKIN_COLOR_ROW_BACKGROUND));
    const uint32_t listColour = ScreenColour(SkinColor(SKIN_COLOR_SEPARATOR));
    ASSERT_NE(rowColour, listColour);

    Tap(120, RowCentre(3));
    // The first frame shows no list: the Language row sits right below the Skin row.
    EXPECT_EQ(HostScreenPixel(2, listTop + 1), rowColour);

    int previous = 0;
    for (int step = 0; step < 4; ++step) {
        // Four steps of 70 ms reach 280 ms with the list still growing; the 40 ms after the loop
        // make 320 ms, by which time it is fully open.
        Advance(70);
        int visible = VisibleListHeight();
        SCOPED_TRACE("visible " + std::to_string(visible));
        EXPECT_GT(visible, previous);
        previous = visible;
        // The slice of the list, inset from the edges, and the Language row moved down by it.
        EXPECT_EQ(HostScreenPixel(9, listTop + visible - 1), listColour);
        // The list is inset, so x = 9 lies inside it while x = 2 falls in the margin beside it,
        // which must not show a row's colour.
        EXPECT_NE(HostScreenPixel(2, listTop + visible - 1), rowColour);
        EXPECT_EQ(HostScreenPixel(2, listTop + visible + 1), rowColour);
    }
    Advance(40);
    EXPECT_FALSE(settingsView.animating);
    EXPECT_EQ(VisibleListHeight(), settingsView.openListHeight);
    EXPECT_EQ(settingsView.openListHeight, 4 * ENTRY_HEIGHT);
}

TEST_F(ChoiceLists, AListTallerThanTheWindowIsDrawnToItsEnd) {
    for (int i = 0; i < 12; ++i) AddProgramFile("skin" + std::to_string(i) + ".png");
    Start();
    Tap(120, RowCentre(3));
    Advance(OPEN_DURATION_MS + 20);
    ASSERT_GT(settingsView.openListHeight, screenHeight);
    Drag(120, 300, 20);
    Advance(GLIDE_BACK_DURATION_MS + 20);
    ASSERT_EQ(settingsView.scrollPos, settingsView.scrollMax);
    // The last entries lie beyond the window's height within the list.
    const uint32_t listColour = ScreenColour(SkinColor(SKIN_COLOR_SEPARATOR));
    int listBottom = settingsView.listArea.top + 4 * OPTION_ROW_HEIGHT + settingsView.openListHeight -
                     settingsView.scrollPos;
    for (int y = listBottom - 2 * ENTRY_HEIGHT; y < listBottom; y += 6) EXPECT_EQ(HostScreenPixel(9, y), listColour) << y;
}

TEST_F(ChoiceLists, AnEntryTapOutsideTheListIsIgnored) {
    AddProgramFile("one.png");
    Store("Skin", u"mine");
    Start();
    Tap(120, RowCentre(3));
    Advance(OPEN_DURATION_MS + 20);
    // Pull the list far below its top and tap its top edge before it glides back.
    Drag(120, RowCentre(1), RowCentre(1) + 60);
    ASSERT_EQ(settingsView.scrollPos, -60);
    // The offset of -60 puts this tap at 10 - 60 = -50 in the content, above the first row, so it
    // must neither choose nor toggle nor close.
    Tap(120, settingsView.listArea.top + 10);
    EXPECT_EQ(Stored("Skin"), std::u16string(u"mine"));
    EXPECT_EQ(expandedRow, 3);
    EXPECT_FALSE(settingsView.animating);
    Advance(GLIDE_BACK_DURATION_MS + 20);
    EXPECT_EQ(settingsView.scrollPos, 0);
}

TEST_F(ChoiceLists, AListClosedByAChoiceAtItsEndGlidesBackToTheRows) {
    for (int i = 0; i < 12; ++i) AddProgramFile("language" + std::to_string(i) + ".lng");
    Start();
    Tap(120, RowCentre(4));
    Advance(OPEN_DURATION_MS + 20);
    Drag(120, 300, 20);
    Advance(GLIDE_BACK_DURATION_MS + 20);
    ASSERT_GT(settingsView.scrollPos, 0);
    // The last language, just above the download entry at the bottom of the screen.
    int lastLanguage = settingsView.listArea.top + (4 + 1 + 11) * OPTION_ROW_HEIGHT - settingsView.scrollPos +
                       ENTRY_HEIGHT / 2;
    // Five option rows and eleven languages lie above the twelfth, hence 16 row heights; counting
    // the entries in row heights holds as long as both are equally tall.
    Tap(120, lastLanguage);
    ASSERT_EQ(Stored("Language"), SearchOrder(u"*.lng").back());
    Advance(CLOSE_DURATION_MS + 20);
    EXPECT_EQ(expandedRow, -1);
    // Closing shortens the content and leaves the offset beyond the new scrollMax, so a glide has
    // to bring it back.
    Advance(GLIDE_BACK_DURATION_MS + 20);
    EXPECT_EQ(settingsView.scrollPos, settingsView.scrollMax);
    // Every row is on the screen again.
    const uint32_t rowColour = ScreenColour(SkinColor(SKIN_COLOR_ROW_BACKGROUND));
    for (int row = 0; row < OPTION_COUNT; ++row) EXPECT_EQ(HostScreenPixel(2, RowCentre(row)), rowColour) << row;
}

}  // namespace
