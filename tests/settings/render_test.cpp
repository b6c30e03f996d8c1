/*
 * Checks what the settings program paints by reading single pixels of the headless screen. Sample
 * points are computed from settingsView and displayScale, and expected colours come from the
 * loaded skin, so both are read after Start. Skin files and the screen size must be in place
 * before Start.
 */
#include <algorithm>
#include <filesystem>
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

class Rendering : public SettingsProgram {
protected:
    // The shipped skin, so that the colours are those a user sees.
    void AddShippedSkin() {
        // ProgramFolder creates the folder, so the copy has a place to go even before the first
        // Start.
        std::filesystem::copy_file(std::string(TARVEL_SOURCE_DIR) + "/assets/default.png",
                                   ProgramFolder() + "/default.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

// Screen pixels are 0x00RRGGBB, skin colours 0x00BBGGRR.
uint32_t ScreenColour(COLORREF colour) {
    // Swaps the outer bytes: skin colour 0x00112233 has red 0x33 and blue 0x11 and becomes
    // 0x00332211.
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

TEST_F(Rendering, TheSixRowsEndAt216UnitsAndTheCreditShowsBelowThem) {
    AddShippedSkin();
    const int sizes[][2] = {{240, 320}, {480, 640}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        screenWidth = size[0];
        screenHeight = size[1];
        Start();
        const int s = displayScale;
        // The first pixel line below the six rows. The divider is s pixels thick and belongs to
        // the row, so it covers end - s to end - 1, and the row colour starts at end - s - 1.
        const int end = settingsView.listArea.top + 6 * OPTION_ROW_HEIGHT * s;
        const uint32_t rowColour = ScreenColour(SkinColor(SKIN_COLOR_ROW_BACKGROUND));
        const uint32_t dividerColour = ScreenColour(SkinColor(SKIN_COLOR_SEPARATOR));
        EXPECT_EQ(HostScreenPixel(screenWidth / 2, end - 1), dividerColour);
        EXPECT_EQ(HostScreenPixel(screenWidth / 2, end - s), dividerColour);
        EXPECT_EQ(HostScreenPixel(screenWidth / 2, end - s - 1), rowColour);
        // Four units without row or divider colour show that no seventh row begins here.
        for (int y = end; y < end + 4 * s; ++y) {
            uint32_t below = HostScreenPixel(screenWidth / 2, y);
            EXPECT_NE(below, rowColour) << y;
            EXPECT_NE(below, dividerColour) << y;
        }
        // The credit line stands at the bottom left, 2 pixels in from the edges at either scale;
        // its letters are far brighter than the background around them.
        auto lit = [](uint32_t pixel) { return ((pixel >> 8) & 0xFF) > 0x50; };
        // The start values make both upper and lower checks fail if no lit pixel is found:
        // creditLeft stays at the screen width and creditBottom at 0.
        int creditLeft = screenWidth, creditBottom = 0;
        for (int y = screenHeight - 20 * s; y < screenHeight; ++y)
            for (int x = 0; x < 12 * s; ++x)
                if (lit(HostScreenPixel(x, y))) {
                    creditLeft = std::min(creditLeft, x);
                    creditBottom = std::max(creditBottom, y);
                }
        EXPECT_GE(creditLeft, 2);
        EXPECT_LT(creditLeft, 2 + s);
        EXPECT_LE(creditBottom, screenHeight - 3);
        // At scale 2 the left edge may be 2 or 3, and the lowest lit line may lie 3 to 14 pixels
        // above the screen height.
        EXPECT_GT(creditBottom, screenHeight - 3 - 6 * s);
        DestroyWindow(window);
    }
}

TEST_F(Rendering, TheOpenListMarksTheEntryOfTheCurrentValue) {
    for (const char* name : {"first.png", "second.png", "AUTOMATIC.png"}) AddProgramFile(name);
    struct Case {
        const char* what;
        std::u16string value;
        std::u16string shown;
        const char16_t* marked;  // none: no entry carries the mark
    };
    const Case cases[] = {
        {"a listed skin", u"second", u"second", u"second"},
        {"the empty value marks the AUTO entry", u"", u"AUTO", u"AUTOMATIC"},
        {"a skin no longer present", u"gone", u"gone", nullptr},
        {"the comparison is case-sensitive", u"Second", u"Second", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store("Skin", c.value);
        Start();
        EXPECT_EQ(Shown(3), c.shown);
        Tap(120, RowCentre(3));
        // Waits 20 ms past the opening animation, so that the entries are at their final positions
        // when the pixels are read.
        Advance(OPEN_DURATION_MS + 20);
        ASSERT_EQ(choiceCount, 4);
        const int s = displayScale;
        // The list opens under row 3, so four option rows lie above it.
        const int listTop = settingsView.listArea.top + 4 * OPTION_ROW_HEIGHT * s;
        // The list is painted in the separator colour; a different colour at the mark's centre
        // counts as a mark.
        const uint32_t listColour = ScreenColour(SkinColor(SKIN_COLOR_SEPARATOR));
        for (int k = 0; k < choiceCount; ++k) {
            SCOPED_TRACE(U8(choiceEntries[k]));
            // The mark's centre: 8 units into the list, halfway down the entry.
            uint32_t centre = HostScreenPixel(2 * CHOICE_LIST_INSET * s, listTop + (ENTRY_HEIGHT * k + 18) * s);
            // The null test comes first because a string must not be compared with a null pointer.
            // Checking every entry also catches a second mark or one on the wrong entry.
            bool marked = c.marked != nullptr && std::u16string(choiceEntries[k]) == c.marked;
            EXPECT_EQ(centre != listColour, marked);
        }
        DestroyWindow(window);
    }
}

}  // namespace
