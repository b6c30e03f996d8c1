// Frames composed from the skin: each band's colours at their places, compared with the skin's
// own palette and pictures.
#include "launcher_window_fixture.h"

#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/paint.h"

namespace {

class ComposeFrameTest : public LauncherWindowTest {
protected:
    void Compose(LONG scroll) { ComposeFrame(frameBuffer.dc, screenLayout.clientRect, scroll); }

    // Pixels of rect in frameBuffer that have exactly this colour.
    int CountColour(const RECT& rect, COLORREF colour) {
        int found = 0;
        for (LONG y = rect.top; y < rect.bottom; y++) {
            for (LONG x = rect.left; x < rect.right; x++) {
                found += FramePixel(x, y) == colour;
            }
        }
        return found;
    }
    // Whether a w x h block of frameBuffer at (x, y) is the skin's block at (sx, sy).
    bool MatchesSkin(int x, int y, int w, int h, int sx, int sy) {
        for (int j = 0; j < h; j++) {
            for (int i = 0; i < w; i++) {
                if (FramePixel(x + i, y + j) != GetPixel(skinImage.skinDC, sx + i, sy + j)) {
                    return false;
                }
            }
        }
        return true;
    }
    COLORREF BandPixel(int x, int y) {
        int s = displayScale;
        return GetPixel(backgroundStrip.dc, x, (y - screenLayout.listRect.top) % (4 * s));
    }
};

TEST_F(ComposeFrameTest, BandsAtBothScales) {
    for (int width : {240, 480}) {
        SCOPED_TRACE(width);
        Open(width, width * 4 / 3);
        Page(3);
        Compose(0);
        int s = displayScale;
        const RECT& list = screenLayout.listRect;
        RECT title = screenLayout.titleRect;
        EXPECT_GT(CountColour(title, SkinColor(SKIN_COLOR_TITLE_TEXT)), 20 * s * s);
        // Row 1 spans list.top + 36s to list.top + 72s.
        LONG top = list.top + 36 * s;
        EXPECT_EQ(FramePixel(1, top + 2), SkinColor(SKIN_COLOR_ROW_BACKGROUND));
        EXPECT_EQ(FramePixel(width - 2, top + 2), SkinColor(SKIN_COLOR_ROW_BACKGROUND));
        for (int line = 1; line <= s; line++) {
            EXPECT_EQ(FramePixel(width / 2, top + 36 * s - line), SkinColor(SKIN_COLOR_SEPARATOR));
        }
        EXPECT_NE(FramePixel(width / 2, top + 36 * s - s - 1), SkinColor(SKIN_COLOR_SEPARATOR));
        RECT text = {list.left, top, list.right, top + 36 * s - s};
        EXPECT_GT(CountColour(text, SkinColor(SKIN_COLOR_ITEM_TEXT)), 10 * s * s);
        // Below the three rows: the background band and the credit line at the bottom-left.
        LONG end = list.top + 3 * 36 * s;
        EXPECT_EQ(FramePixel(width - 1, end + 1), BandPixel(width - 1, end + 1));
        RECT credit = {list.left, list.bottom - 16 * s, list.left + 120 * s, list.bottom};
        EXPECT_GT(CountColour(credit, SkinColor(SKIN_COLOR_CREDIT_TEXT)), 10 * s * s);
        // Tab 2 highlighted, the others plain, the add button at the title bar's right end.
        const RECT& bar = screenLayout.categoryBarRect;
        for (int tab = 0; tab < 5; tab++) {
            SCOPED_TRACE(tab);
            int skinY = (tab == 2 ? 80 : 40) * s;
            EXPECT_TRUE(MatchesSkin(48 * s * tab, bar.top, 48 * s, 40 * s, 48 * s * tab, skinY));
        }
        EXPECT_TRUE(MatchesSkin(width - 48 * s, title.top, 48 * s, 24 * s, 192 * s, 16 * s));
    }
}

// Row 0 at scale 1 spans y 40 to 76: separator on 75, the 20-pixel text cell from y 48.
TEST_F(ComposeFrameTest, RowSeparatorAndTextCell) {
    Open(240, 320);
    Page(1);
    Compose(0);
    ASSERT_EQ(screenLayout.listRect.top, 40);
    EXPECT_EQ(FramePixel(120, 75), SkinColor(SKIN_COLOR_SEPARATOR));
    EXPECT_EQ(CountColour(RECT{0, 40, 240, 48}, SkinColor(SKIN_COLOR_ITEM_TEXT)), 0);
    EXPECT_GT(CountColour(RECT{0, 48, 240, 68}, SkinColor(SKIN_COLOR_ITEM_TEXT)), 10);
    EXPECT_EQ(CountColour(RECT{0, 68, 240, 76}, SkinColor(SKIN_COLOR_ITEM_TEXT)), 0);
}

// On a 320-pixel landscape bar the tabs centre on 32, 96, ... 288 and the filler column fills
// the gaps between them.
TEST_F(ComposeFrameTest, LandscapeCategoryBar) {
    Open(320, 240);
    Page(1);
    Compose(0);
    ASSERT_EQ(displayScale, 1);
    LONG top = screenLayout.categoryBarRect.top;
    for (int tab = 0; tab < 5; tab++) {
        SCOPED_TRACE(tab);
        int left = (2 * tab + 1) * 32 - 24;
        EXPECT_TRUE(MatchesSkin(left, top, 48, 40, 48 * tab, tab == 2 ? 80 : 40));
        for (int x : {left - 8, left - 1}) {
            for (int y = 0; y < 40; y += 13) {
                EXPECT_EQ(FramePixel(x, top + y), GetPixel(skinImage.skinDC, 0, 40 + y)) << x;
            }
        }
    }
    EXPECT_EQ(FramePixel(319, top + 20), GetPixel(skinImage.skinDC, 0, 60));
}

TEST_F(ComposeFrameTest, EmptyPageShowsBandAndCredit) {
    Open(240, 320);
    Page(0);
    Compose(0);
    const RECT& list = screenLayout.listRect;
    EXPECT_EQ(FramePixel(200, list.top + 10), BandPixel(200, list.top + 10));
    RECT credit = {0, list.bottom - 16, 120, list.bottom};
    EXPECT_GT(CountColour(credit, SkinColor(SKIN_COLOR_CREDIT_TEXT)), 10);
}

TEST_F(ComposeFrameTest, FullListHidesCredit) {
    Open(240, 320);
    Page(20);
    Compose(0);
    const RECT& list = screenLayout.listRect;
    RECT credit = {0, list.bottom - 16, 120, list.bottom};
    EXPECT_EQ(CountColour(credit, SkinColor(SKIN_COLOR_CREDIT_TEXT)), 0);
}

TEST_F(ComposeFrameTest, PulledDownListShowsBandAboveFirstRow) {
    Open(240, 320);
    Page(20);
    Compose(-50);
    const RECT& list = screenLayout.listRect;
    for (LONG y = list.top; y < list.top + 50; y += 7) {
        EXPECT_EQ(FramePixel(120, y), BandPixel(120, y)) << y;
    }
    EXPECT_EQ(FramePixel(1, list.top + 52), SkinColor(SKIN_COLOR_ROW_BACKGROUND));
}

TEST_F(ComposeFrameTest, ListDrawingStaysInItsBand) {
    Open(240, 320);
    Page(20);
    Compose(0);
    std::vector<COLORREF> before;
    for (LONG y = 0; y < screenLayout.listRect.top; y++) {
        for (LONG x = 0; x < 240; x++) {
            before.push_back(FramePixel(x, y));
        }
    }
    RenderPage(frameBuffer.dc, screenLayout.listRect.top, screenLayout.listRect.top + 100, 10);
    size_t i = 0;
    for (LONG y = 0; y < screenLayout.listRect.top; y++) {
        for (LONG x = 0; x < 240; x++) {
            ASSERT_EQ(FramePixel(x, y), before[i++]) << x << "," << y;
        }
    }
    // Row 0 is cut at the list's top: its separator shows 26 pixels below.
    EXPECT_EQ(FramePixel(120, screenLayout.listRect.top + 25), SkinColor(SKIN_COLOR_SEPARATOR));
    // Below the band nothing changed either.
    EXPECT_EQ(FramePixel(120, screenLayout.listRect.top + 107), SkinColor(SKIN_COLOR_SEPARATOR));
}

TEST_F(ComposeFrameTest, PressedTabFollowsStylus) {
    Open(240, 320);
    Page(3);
    scrollState.buttonDown = true;
    scrollState.pressPoint = POINT{239, screenLayout.categoryBarRect.top + 5};
    Compose(0);
    LONG top = screenLayout.categoryBarRect.top;
    EXPECT_TRUE(MatchesSkin(192, top, 48, 40, 192, 80));
    EXPECT_TRUE(MatchesSkin(96, top, 48, 40, 96, 40));
}

TEST_F(ComposeFrameTest, NoAddButtonDuringTransition) {
    Open(240, 320);
    Page(3);
    pageTransition.active = 1;
    Compose(0);
    pageTransition.active = 0;
    EXPECT_FALSE(MatchesSkin(192, screenLayout.titleRect.top, 48, 24, 192, 16));
}

// A page far longer than a fixed offsets table would hold composes at its very end.
TEST_F(ComposeFrameTest, ThreeThousandItemsAtTheEnd) {
    Open(240, 320);
    Page(3000);
    ASSERT_EQ(listGeometry.maxScroll, 3000 * 36 - 240);
    Compose(listGeometry.maxScroll);
    const RECT& list = screenLayout.listRect;
    EXPECT_EQ(FramePixel(120, list.bottom - 1), SkinColor(SKIN_COLOR_SEPARATOR));
    EXPECT_EQ(FramePixel(1, list.bottom - 3), SkinColor(SKIN_COLOR_ROW_BACKGROUND));
    Compose(listGeometry.maxScroll + 500);  // carried past the end by a fling
}

// A name that fills its field without a terminator is drawn as its 64 units and no further:
// the row looks the same whatever follows the field.
TEST_F(ComposeFrameTest, UnterminatedNameStopsAtItsField) {
    Open(240, 320);
    Page(2);
    for (ShortcutItem& item : records) {
        for (WCHAR& c : item.name) {
            c = u'l';
        }
    }
    for (WCHAR& c : records[0].target) {
        c = u'M';
    }
    records[1].target[0] = 0;
    Compose(0);
    const RECT& list = screenLayout.listRect;
    for (LONG y = 0; y < 36; y++) {
        for (LONG x = 0; x < 240; x++) {
            ASSERT_EQ(FramePixel(x, list.top + y), FramePixel(x, list.top + 36 + y)) << x << "," << y;
        }
    }
}

TEST_F(ComposeFrameTest, KeyboardSelectionSetsSelectionRect) {
    Open(240, 320);
    Page(10);
    selectedIndex = 2;
    Compose(10);
    const RECT& r = screenLayout.selectionRect;
    LONG top = screenLayout.listRect.top + 72 - 10;
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.bottom, top + 36);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 240);
}

}  // namespace
