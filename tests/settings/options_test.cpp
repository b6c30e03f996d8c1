/*
 * Checks how the settings program keeps its six options: what it shows and stores at a first
 * start, how a tapped toggle changes, which language its words come from, and how it ends. Values
 * are read at Start and then held in memory; a tap on a toggle row writes all six back, and being
 * deactivated writes values too. Tests therefore store a value before Start to have it used, or
 * after it to see it overwritten.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "Settings/interaction.h"
#include "Settings/option_model.h"
#include "Settings/settings_app.h"
#include "Settings/settings_view.h"
#include "platform/host/testing.h"
#include "settings_fixture.h"
#include "shared/settings/settings_store.h"

namespace {

using Options = SettingsProgram;

TEST_F(Options, FirstStartShowsAndStoresTheDefaults) {
    // An empty store is the premise: otherwise the values below could be leftovers rather than
    // defaults written by Start.
    ASSERT_FALSE(Stored("Skin").has_value());
    Start();
    struct Row {
        const char* valueName;
        const char16_t* shown;
        const char16_t* stored;
    };
    const Row rows[OPTION_COUNT] = {
        {"ExitOnMinimize", u"OFF", u"0"}, {"ExitOnAction", u"OFF", u"0"}, {"FastGraphics", u"OFF", u"0"},
        {"Skin", u"default", u"default"}, {"Language", u"english", u"english"}, {"FullScreen", u"ON", u"1"},
    };
    for (int row = 0; row < OPTION_COUNT; ++row) {
        SCOPED_TRACE(rows[row].valueName);
        EXPECT_EQ(Shown(row), rows[row].shown);
        EXPECT_EQ(Stored(rows[row].valueName), std::u16string(rows[row].stored));
    }
    // The download address is a setting the user adds; nothing invents it.
    EXPECT_FALSE(Stored("DownloadAddress").has_value());
}

// The labels, the toggles' values and the download entries come from the language file; a key it
// lacks keeps the English text.
TEST_F(Options, TheProgramSpeaksTheLanguageOfItsFile) {
    struct Case {
        const char* language;
        const char* file;  // written to the program folder; the shipped file when empty
        const char16_t* labels[OPTION_COUNT];
        const char16_t* on;
        const char16_t* off;
        const char16_t* moreSkins;
        const char16_t* moreLanguages;
    } cases[] = {
        {"english", "", {u"Exit on Minimize", u"Exit on Action", u"Fast Graphics", u"Skin", u"Language", u"Full Screen"},
         u"ON", u"OFF", u"download more skins...", u"download more languages..."},
        {"deutsch", "",
         {u"Beim Minimieren beenden", u"Nach Aufruf beenden", u"Schnelle Grafik", u"Oberfl\u00e4che", u"Sprache",
          u"Vollbild"},
         u"EIN", u"AUS", u"weitere Oberfl\u00e4chen laden...", u"weitere Sprachen laden..."},
        {"fran\u00e7ais", "",
         {u"Quitter \u00e0 la r\u00e9duction", u"Quitter au lancement", u"Graphismes rapides", u"Th\u00e8me",
          u"Langue", u"Plein \u00e9cran"},
         u"OUI", u"NON", u"t\u00e9l\u00e9charger d'autres th\u00e8mes...", u"t\u00e9l\u00e9charger d'autres langues..."},
        {"mine", "office=Kantoor\nsettings.skin=Thema\nsettings.on=AAN\n",
         {u"Exit on Minimize", u"Exit on Action", u"Fast Graphics", u"Thema", u"Language", u"Full Screen"}, u"AAN", u"OFF",
         u"download more skins...", u"download more languages..."},
    };
    // The last file holds only two of the wanted keys, skin and on, so its other texts have to
    // stay English while those two read Thema and AAN.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        std::string path = ProgramFolder() + "/" + c.language + ".lng";
        if (c.file[0] != 0) {
            std::ofstream(path, std::ios::binary) << c.file;
        } else {
            // copy_file without options fails when the target exists, so an old file of this name
            // has to go first.
            std::filesystem::remove(path);
            std::filesystem::copy_file(std::string(TARVEL_SOURCE_DIR) + "/assets/" + c.language + ".lng", path);
        }
        Store("Language", U16(c.language));
        // Row 0 is pinned to 0 to show the off word; the full screen row, 1 by default, shows the
        // on word.
        Store("ExitOnMinimize", u"0");
        Start();
        for (int row = 0; row < OPTION_COUNT; ++row) EXPECT_EQ(std::u16string(OptionLabel(row)), c.labels[row]) << row;
        EXPECT_EQ(Shown(0), c.off);
        EXPECT_EQ(Shown(OPTION_FULL_SCREEN), c.on);
        Tap(120, RowCentre(3));
        Advance(OPEN_DURATION_MS + 20);
        EXPECT_EQ(std::u16string(choiceEntries[choiceCount - 1]), c.moreSkins);
        // The open Skin list pushes the Language row down, so it has to close before RowCentre(4)
        // is right again.
        Tap(120, RowCentre(3));
        Advance(CLOSE_DURATION_MS + 20);
        Tap(120, RowCentre(4));
        Advance(OPEN_DURATION_MS + 20);
        EXPECT_EQ(std::u16string(choiceEntries[choiceCount - 1]), c.moreLanguages);
        DestroyWindow(window);
        HostPumpMessages();
    }
}

// Only the first character counts and changes; the rest is kept, so 10 becomes 00 and then 10
// again. An empty value reads as ON, turns into 0 at the first tap and into 1 at the second.
TEST_F(Options, TappingAToggleRowFlipsItsFirstCharacterAndStoresIt) {
    struct Case {
        const char* valueName;
        int row;
        const char16_t* before;
        const char16_t* shownBefore;
        const char16_t* afterOne;
        const char16_t* afterTwo;
    };
    const Case cases[] = {
        {"ExitOnMinimize", 0, u"0", u"OFF", u"1", u"0"},
        {"ExitOnAction", 1, u"1", u"ON", u"0", u"1"},
        {"FastGraphics", 2, u"", u"ON", u"0", u"1"},
        {"FastGraphics", 2, u"10", u"ON", u"00", u"10"},
        {"FullScreen", 5, u"1", u"ON", u"0", u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.valueName) + " = \"" + U8(c.before) + "\"");
        Store(c.valueName, c.before);
        Start();
        EXPECT_EQ(Shown(c.row), c.shownBefore);
        Tap(120, RowCentre(c.row));
        EXPECT_EQ(Stored(c.valueName), std::u16string(c.afterOne));
        Tap(120, RowCentre(c.row));
        EXPECT_EQ(Stored(c.valueName), std::u16string(c.afterTwo));
        DestroyWindow(window);
    }
}

TEST_F(Options, OneTapWritesAllSixValues) {
    Start();
    // The running program does not pick up these two writes. The tap on Full Screen then writes
    // its six values from memory, so elsewhere is replaced by default and 1 by 0.
    Store("Skin", u"elsewhere");
    Store("ExitOnAction", u"1");
    Tap(120, RowCentre(OPTION_FULL_SCREEN));
    EXPECT_EQ(Stored("FullScreen"), std::u16string(u"0"));
    EXPECT_EQ(Stored("Skin"), std::u16string(u"default"));
    EXPECT_EQ(Stored("ExitOnAction"), std::u16string(u"0"));
}

TEST_F(Options, LongChoiceValuesSurviveOpeningAndClosingTheProgram) {
    const std::u16string skin = u"a-skin-whose-name-has-forty-characters-x";
    const std::u16string language = U16(std::string(150, 'l'));
    // The path has 21 + 200 = 221 characters, the longest of the three values; a shorter buffer
    // anywhere between reading, showing and writing would cut it.
    const std::u16string fullPath = U16("\\Storage Card\\Tarvel\\" + std::string(200, 's'));
    ASSERT_EQ(skin.size(), 40u);
    struct Case {
        const char* valueName;
        int row;
        std::u16string value;
    };
    const Case cases[] = {{"Skin", 3, skin}, {"Language", 4, language}, {"Skin", 3, fullPath}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.valueName) + " of " + std::to_string(c.value.size()) + " characters");
        Store(c.valueName, c.value);
        Start();
        EXPECT_EQ(Shown(c.row), c.value);
        Tap(120, RowCentre(0));  // a tap elsewhere writes every value
        DestroyWindow(window);
        EXPECT_EQ(Stored(c.valueName), c.value);
    }
}

TEST_F(Options, SwitchingAwayEndsTheProgramAndWritesTheValues) {
    Start();
    RECT area;
    // Full screen hid the task bar: the work area is the whole screen.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    ASSERT_EQ(area.top, 0);
    // Written behind the program's back, so that the 0 found at the end can only come from the
    // program writing its own value.
    Store("FastGraphics", u"1");
    SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
    HostPumpMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Stored("FastGraphics"), std::u16string(u"0"));
    // The task bar is back.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_GT(area.top, 0);
}

TEST_F(Options, PressAndReleaseInTheStatusStripCloseTheProgram) {
    Start();
    // The strip is there only in full screen, and at this screen size y = 8 lies inside it.
    ASSERT_TRUE(SettingsFullScreen());
    // A press in the strip released in the list changes nothing, and does not scroll.
    HostStylusDown(120, 8);
    HostPumpMessages();
    HostStylusMove(120, 60);
    HostPumpMessages();
    HostStylusUp(120, RowCentre(0));
    HostPumpMessages();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(settingsView.scrollPos, 0);
    Tap(120, 8);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Options, WithFullScreenOffThereIsNoStripAndATapAtTheTopIsARowTap) {
    Store("FullScreen", u"0");
    Start();
    // The strip shrinks to no height, with its bottom at the window's top, so the list begins
    // there too.
    EXPECT_EQ(settingsView.stripArea.bottom, settingsView.windowArea.top);
    EXPECT_EQ(settingsView.listArea.top, settingsView.windowArea.top);
    RECT placed;
    GetWindowRect(window, &placed);
    // Taps use screen coordinates, so the window's own top is added: without full screen the
    // window need not begin at 0.
    Tap(120, placed.top + 1);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(Stored("ExitOnMinimize"), std::u16string(u"1"));
}

// Works on the table alone, without a window. Starting j at i + 1 compares each pair once and
// keeps a row from being compared with itself.
TEST(SettingsMessageMap, NoMessageTwice) {
    for (int i = 0; i < SETTINGS_MESSAGE_ROWS; ++i)
        for (int j = i + 1; j < SETTINGS_MESSAGE_ROWS; ++j)
            EXPECT_NE(settingsMessageMap[i].message, settingsMessageMap[j].message) << i << " and " << j;
}

}  // namespace
