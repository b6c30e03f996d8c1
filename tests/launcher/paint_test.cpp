// What reaches the screen: only the invalid part of the frame, the press tint over it, and the
// two frozen pages of a slide.
#include "launcher_window_fixture.h"

#include "Tarvel/catalogue/launching.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/paint.h"

namespace {

#define MAGENTA RGB(255, 0, 255)

COLORREF ScreenColour(int x, int y) {
    uint32_t rgb = HostScreenPixel(x, y);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

bool Near(COLORREF a, COLORREF b) {
    for (int shift : {0, 8, 16}) {
        int d = Channel(a, shift) - Channel(b, shift);
        if (d < -1 || d > 1) {
            return false;
        }
    }
    return true;
}

COLORREF Blend(COLORREF source, COLORREF target, int alpha) {
    COLORREF result = 0;
    for (int shift : {0, 8, 16}) {
        int value = (Channel(source, shift) * alpha + Channel(target, shift) * (255 - alpha)) / 255;
        result |= static_cast<COLORREF>(value) << shift;
    }
    return result;
}

class PaintTest : public LauncherWindowTest {};

TEST_F(PaintTest, CopiesOnlyTheInvalidRectangle) {
    Open(240, 320);
    Page(20);
    Repaint();
    COLORREF rowColour = SkinColor(SKIN_COLOR_ROW_BACKGROUND);
    ASSERT_EQ(ScreenColour(2, 100), rowColour);
    FillSolid(frameBuffer.dc, screenLayout.clientRect, MAGENTA);
    RECT invalid = {0, 90, 120, 130};
    InvalidateRect(window, &invalid, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(ScreenColour(2, 100), rowColour);  // recomposed and copied
    // The list is recomposed across its width, but only the invalid part reaches the screen.
    EXPECT_EQ(FramePixel(200, 100), rowColour);
    EXPECT_EQ(ScreenColour(200, 100), rowColour);
    // Below the invalid band the frame was not recomposed and the screen kept its pixels.
    EXPECT_EQ(FramePixel(2, 200), MAGENTA);
    EXPECT_EQ(ScreenColour(2, 200), rowColour);
}

TEST_F(PaintTest, HeldPressTintsItsRow) {
    Open(240, 320);
    Page(20);
    Repaint();
    const RECT& list = screenLayout.listRect;
    scrollState.buttonDown = true;
    scrollState.pressPoint = POINT{100, list.top + 40};
    screenLayout.selectionRect = RECT{list.left, list.top + 36, list.right, list.top + 72};
    Repaint();
    COLORREF tinted = Blend(SkinColor(SKIN_COLOR_PRESS_TINT), SkinColor(SKIN_COLOR_ROW_BACKGROUND), 128);
    EXPECT_TRUE(Near(ScreenColour(2, list.top + 40), tinted));
    EXPECT_EQ(ScreenColour(2, list.top + 2), SkinColor(SKIN_COLOR_ROW_BACKGROUND));
    // Once the press drags, the next paint of the area has no tint.
    scrollState.dragging = true;
    Repaint();
    EXPECT_EQ(ScreenColour(2, list.top + 40), SkinColor(SKIN_COLOR_ROW_BACKGROUND));
}

// Which held presses get the tint: the list, the title bar, the service zone only while a dialer is
// there, never the category bar that is shown (it draws its own pressed tab).
TEST_F(PaintTest, PressZonesThatAreTinted) {
    struct Case {
        const char* name;
        POINT press;
        RECT selection;
        BYTE dialer;
        POINT probe;
        bool tinted;
    } cases[] = {
        {"list row", {100, 80}, {0, 76, 240, 112}, 0, {2, 90}, true},
        {"add button", {220, 28}, {192, 16, 240, 40}, 0, {200, 18}, true},
        {"service zone with a dialer", {50, 5}, {20, 0, 100, 32}, 1, {60, 8}, true},
        {"service zone without a dialer", {50, 5}, {20, 0, 100, 32}, 0, {60, 8}, false},
        {"shown category bar", {10, 285}, {0, 280, 240, 320}, 0, {60, 300}, false},
    };
    Open(240, 320);
    Page(3);
    ASSERT_EQ(screenLayout.listRect.top, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialerPresent = c.dialer;
        scrollState.buttonDown = false;
        Repaint();
        COLORREF plain = FramePixel(c.probe.x, c.probe.y);
        scrollState.buttonDown = true;
        scrollState.pressPoint = c.press;
        screenLayout.selectionRect = c.selection;
        Repaint();
        COLORREF expected = c.tinted ? Blend(SkinColor(SKIN_COLOR_PRESS_TINT), plain, 128) : plain;
        EXPECT_TRUE(Near(ScreenColour(c.probe.x, c.probe.y), expected));
    }
    scrollState.buttonDown = false;
    dialerPresent = 0;
}

// A keyboard selection is tinted without a press; paints of other areas do not lay the tint over
// it again, so the frame a slide starts from shows it once.
TEST_F(PaintTest, KeyboardSelectionTintedOnce) {
    Open(240, 320);
    Page(20);
    selectedIndex = 2;
    Repaint();
    LONG y = screenLayout.listRect.top + 2 * 36 + 10;
    COLORREF tinted = Blend(SkinColor(SKIN_COLOR_PRESS_TINT), SkinColor(SKIN_COLOR_ROW_BACKGROUND), 128);
    EXPECT_TRUE(Near(ScreenColour(2, y), tinted));
    for (int i = 0; i < 3; i++) {
        InvalidateRect(window, &screenLayout.statusRect, FALSE);
        UpdateWindow(window);
    }
    EXPECT_TRUE(Near(FramePixel(2, y), tinted));
}

// Columns of the old frame carry a blue of 7, those of the new one 200; the red is the column.
class SlideTest : public LauncherWindowTest {
protected:
    static COLORREF Column(int x, int blue) { return RGB(x & 0xFF, (x >> 8) & 0xFF, blue); }
    void Stripes(HDC target, int blue) {
        for (LONG x = 0; x < screenLayout.clientRect.right; x++) {
            FillSolid(target, RECT{x, 0, x + 1, screenLayout.clientHeight}, Column(x, blue));
        }
    }
    void SlideTo(LONG mode, double progress) {
        Stripes(frameBuffer.dc, 7);
        StartTransition(window, mode, 300);
        Stripes(newFrameBuffer.dc, 200);
        pageTransition.progress = progress;
        Repaint();
    }
};

TEST_F(SlideTest, ForwardHalfway) {
    Open(240, 320);
    Page(5);
    SlideTo(SlideForward, 0.5);
    LONG y = 100;
    EXPECT_EQ(FramePixel(0, y), Column(120, 7));
    EXPECT_EQ(FramePixel(119, y), Column(239, 7));
    EXPECT_EQ(FramePixel(120, y), Column(0, 200));
    EXPECT_EQ(FramePixel(239, y), Column(119, 200));
    // The status strip stays the old frame's.
    EXPECT_EQ(FramePixel(5, 3), Column(5, 7));
    EXPECT_TRUE(pageTransition.active);
}

TEST_F(SlideTest, BackAQuarter) {
    Open(480, 640);
    Page(5);
    SlideTo(SlideBack, 0.25);
    LONG y = 300;
    EXPECT_EQ(FramePixel(0, y), Column(360, 200));
    EXPECT_EQ(FramePixel(119, y), Column(479, 200));
    EXPECT_EQ(FramePixel(120, y), Column(0, 7));
    EXPECT_EQ(FramePixel(479, y), Column(359, 7));
}

TEST_F(SlideTest, EndOfForwardKeepsSelection) {
    Open(240, 320);
    Page(5);
    selectedIndex = 1;
    SlideTo(SlideForward, 1.0);
    EXPECT_FALSE(pageTransition.active);
    EXPECT_EQ(selectedIndex, 1);
    // That paint still shows the last slide frame: the new page whole below the old status strip.
    EXPECT_EQ(FramePixel(0, 150), Column(0, 200));
    EXPECT_EQ(FramePixel(239, 150), Column(239, 200));
    EXPECT_EQ(FramePixel(5, 3), Column(5, 7));
    // The invalidation it made brings the composed page.
    UpdateWindow(window);
    EXPECT_EQ(FramePixel(2, screenLayout.listRect.top + 2), SkinColor(SKIN_COLOR_ROW_BACKGROUND));
}

TEST_F(SlideTest, EndOfBackClearsSelection) {
    Open(240, 320);
    Page(5);
    selectedIndex = 1;
    SlideTo(SlideBack, 1.0);
    EXPECT_FALSE(pageTransition.active);
    EXPECT_EQ(selectedIndex, -1);
}

TEST_F(SlideTest, WindowedSlideStartsAtTheTop) {
    Open(240, 320, false);
    Page(5);
    SlideTo(SlideForward, 0.5);
    EXPECT_EQ(screenLayout.statusRect.bottom, 0);
    EXPECT_EQ(FramePixel(0, 0), Column(120, 7));
}

}  // namespace
