// Type to find with the real InitInstance on a device's folders: the typed text (WM_CHAR, as the
// host's text input delivers it) selects across the five categories, the title bar shows it, and
// Backspace, Escape, an arrow, Return and the two seconds end or edit it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "launcher_harness.h"
#include "platform/host/testing.h"
#include "shared/skin/display_scale.h"
#include "tests/support/temp_device.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/type_find.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/navigation.h"

namespace {

const char* const WORDS[26] = {"Alpha",  "Bravo",   "Charlie", "Delta",  "Echo",    "Foxtrot", "Golf",
                               "Hotel",  "India",   "Juliett", "Kilo",   "Lima",    "Mike",    "November",
                               "Oscar",  "Papa",    "Quebec",  "Romeo",  "Sierra",  "Tango",   "Uniform",
                               "Victor", "Whiskey", "Xray",    "Yankee", "Zulu"};

class TypeFindTest : public ::testing::Test {
protected:
    TempDevice device;
    HWND window = nullptr;
    std::string zuluMarker;

    void SetUp() override {
        HostStartTest(device.root());
        CacheFile(u"sApps.dat");
        std::string apps = CategoryFolder("Applications");
        for (const char* word : WORDS) WriteShortcut(apps, std::string(word) + ".lnk");
        zuluMarker = device.parent() + "/zulu-started";
        WriteHostFile(device.Path("Windows/zulu.exe"), "#!/bin/sh\necho started > '" + zuluMarker + "'\n");
        std::filesystem::permissions(device.Path("Windows/zulu.exe"), std::filesystem::perms::owner_all);
        WriteShortcut(apps, "Zulu.lnk", "\\Windows\\zulu.exe");
        WriteShortcut(CategoryFolder("Office Mobile"), "Word Mobile.lnk");
        WriteShortcut(CategoryFolder("Office Mobile"), "Mail.lnk");
        WriteShortcut(CategoryFolder("Multimedia"), "\xC3\x89" "cran Noir.lnk");
        WriteShortcut(CategoryFolder("Multimedia"), "Radio 7.lnk");
        WriteShortcut(CategoryFolder("Connections"), "Wi-Fi Setup.lnk");
        WriteShortcut(CategoryFolder("System Tools"), "Phone.lnk");
        window = StartLauncher(device.root(), "");
        ASSERT_NE(window, nullptr);
        // The first page has slid into place.
        HostAdvance(500);
        ASSERT_EQ(CurrentFrame()->scroll, 0);
    }
    void TearDown() override {
        if (window != nullptr && IsWindow(window)) DestroyWindow(window);
        HostPumpMessages();
    }
    void Type(const std::string& text) {
        HostType(text);
        HostPumpMessages();
    }
    std::string Selected() { return selectedIndex >= 0 ? ItemName(itemStore.records[selectedIndex]) : ""; }
    bool SelectedInView() {
        LONG scroll = CurrentFrame()->scroll;
        return selectedIndex >= 0 && listGeometry.rowOffsets[selectedIndex] >= scroll &&
               listGeometry.rowOffsets[selectedIndex + 1] <= scroll + screenLayout.listAreaHeight;
    }
    std::vector<uint32_t> TitlePixels() {
        std::vector<uint32_t> pixels;
        const RECT& title = screenLayout.titleRect;
        for (int y = title.top; y < title.bottom; y++)
            for (int x = title.left; x < title.right; x++) pixels.push_back(HostScreenPixel(x, y));
        return pixels;
    }
};

// The current page first, then the other categories from the next tab on; a match at the start of
// any word of a name, case and accents folded. A match elsewhere opens its category through the
// dispatcher, which slides the page in with the row in view.
TEST_F(TypeFindTest, TheTypedTextSelectsTheFirstItemWithAWordStartingSo) {
    struct Row {
        const char* typed;
        LONG category;
        const char* selected;  // "": none
    } rows[] = {
        {"zu", CATEGORY_APPLICATIONS, "Zulu"},
        {"ZU", CATEGORY_APPLICATIONS, "Zulu"},
        {"m", CATEGORY_APPLICATIONS, "Mike"},
        {"mo", CATEGORY_OFFICE, "Word Mobile"},
        {"ecr", CATEGORY_MULTIMEDIA, "\xC3\x89" "cran Noir"},
        {"\xC3\xA9" "CR", CATEGORY_MULTIMEDIA, "\xC3\x89" "cran Noir"},
        {"noi", CATEGORY_MULTIMEDIA, "\xC3\x89" "cran Noir"},
        {"7", CATEGORY_MULTIMEDIA, "Radio 7"},
        {"fi", CATEGORY_CONNECTIONS, "Wi-Fi Setup"},
        {"ph", CATEGORY_SYSTEM, "Phone"},
        // "ob" is inside Word Mobile, at no word's start: Oscar, found by the "o", stays.
        {"ob", CATEGORY_APPLICATIONS, "Oscar"},
        {"9", CATEGORY_APPLICATIONS, ""},
        {"z u", CATEGORY_APPLICATIONS, "Zulu"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        Type(row.typed);
        HostAdvance(400);
        EXPECT_EQ(navDepth, 1);
        EXPECT_EQ(CurrentFrame()->category, row.category);
        EXPECT_EQ(currentTab, row.category);
        EXPECT_EQ(Selected(), row.selected);
        if (row.selected[0] != 0) {
            EXPECT_TRUE(SelectedInView()) << "scroll " << CurrentFrame()->scroll;
        }
        // The next row starts on Applications again.
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(window, WM_COMMAND, 16, CATEGORY_APPLICATIONS);
        HostAdvance(500);
        selectedIndex = -1;
    }
}

TEST_F(TypeFindTest, LettersTypedDuringATransitionAreAppliedAfterIt) {
    StartTransition(window, SlideForward, 300);
    ASSERT_TRUE(pageTransition.active);
    Type("zu");
    EXPECT_EQ(selectedIndex, -1);
    EXPECT_EQ(Narrow(typedText.text), "zu");
    HostAdvance(400);
    EXPECT_FALSE(pageTransition.active);
    EXPECT_EQ(Selected(), "Zulu");
    EXPECT_TRUE(SelectedInView());
}

// Typed while the page slides in, the row is where the slide ends.
TEST_F(TypeFindTest, LettersTypedWhileAPageSlidesInAimTheSlide) {
    PostMessageW(window, WM_COMMAND, 16, CATEGORY_APPLICATIONS);
    HostPumpMessages();
    ASSERT_LT(CurrentFrame()->scroll, 0);
    Type("xr");
    EXPECT_EQ(Selected(), "Xray");
    HostAdvance(400);
    EXPECT_EQ(CurrentFrame()->scroll, listGeometry.maxScroll);
    EXPECT_TRUE(SelectedInView());
}

TEST_F(TypeFindTest, TheTitleBarShowsTheTextForTwoSecondsAfterTheLastLetter) {
    std::vector<uint32_t> title = TitlePixels();
    Type("zu");
    EXPECT_NE(TitlePixels(), title);
    HostAdvance(1500);
    Type("l");
    HostAdvance(1999);
    EXPECT_EQ(Narrow(typedText.text), "zul");
    EXPECT_NE(TitlePixels(), title);
    HostAdvance(1);
    EXPECT_EQ(typedText.length, 0);
    EXPECT_EQ(TitlePixels(), title);
    // The selection outlives the typing; new letters start a new text.
    EXPECT_EQ(Selected(), "Zulu");
    Type("a");
    EXPECT_EQ(Selected(), "Alpha");
}

// Backspace edits the text and the find follows it; the last letter gone, or Escape, ends the
// typing; an arrow ends it and moves on from the found row.
TEST_F(TypeFindTest, BackspaceEscapeAndTheArrowsEndOrEditTheText) {
    std::vector<uint32_t> title = TitlePixels();
    Type("mob");
    HostAdvance(400);
    ASSERT_EQ(CurrentFrame()->category, CATEGORY_OFFICE);
    ASSERT_EQ(Selected(), "Word Mobile");
    HostKey(VK_BACK);
    HostKey(VK_BACK);
    HostPumpMessages();
    EXPECT_EQ(Narrow(typedText.text), "m");
    EXPECT_EQ(Selected(), "Mail") << "the page on screen first";
    HostKey(VK_BACK);
    HostPumpMessages();
    EXPECT_EQ(typedText.length, 0);
    EXPECT_EQ(Selected(), "Mail");

    Type("wo");
    EXPECT_EQ(Selected(), "Word Mobile");
    HostKey(VK_ESCAPE);
    HostPumpMessages();
    EXPECT_EQ(typedText.length, 0);
    EXPECT_EQ(Selected(), "Word Mobile");
    HostPumpMessages();
    std::vector<uint32_t> office = TitlePixels();
    EXPECT_NE(office, title);

    Type("ma");
    EXPECT_NE(TitlePixels(), office);
    HostKey(VK_UP);
    HostPumpMessages();
    EXPECT_EQ(typedText.length, 0);
    EXPECT_EQ(TitlePixels(), office);
    EXPECT_EQ(selectedIndex, 0) << "UP from Mail, the second row";
}

// Return starts the found item as it starts a selection, and ends the typing.
TEST_F(TypeFindTest, TypingZuAndReturnStartsZulu) {
    Type("zu");
    HostKey(VK_RETURN);
    HostPumpMessages();
    EXPECT_EQ(typedText.length, 0);
    for (int i = 0; i < 500 && !FileExists(zuluMarker); ++i) usleep(10000);
    EXPECT_TRUE(FileExists(zuluMarker));
}

// WM_CHAR sent by hand, as the Windows build's keyboard sends it: no letter but the typed ones.
TEST_F(TypeFindTest, OnlyLettersAndDigitsAreTyped) {
    for (WPARAM c : {WPARAM(' '), WPARAM('-'), WPARAM('\r'), WPARAM(0x08), WPARAM(0x1B), WPARAM(0x2022)}) {
        SendMessageW(window, WM_CHAR, c, 1);
    }
    EXPECT_EQ(typedText.length, 0);
    SendMessageW(window, WM_CHAR, 'q', 1);
    EXPECT_EQ(Selected(), "Quebec");
}

}  // namespace
