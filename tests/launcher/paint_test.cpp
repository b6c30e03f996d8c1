// What reaches the screen: only the invalid part of the frame, the press tint over it, and the
// two frozen pages of a slide.
#include "launcher_window_fixture.h"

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

TEST_F(PaintTest, PressOnTheShownCategoryBarHasNoTint) {
    Open(240, 320);
    Page(3);
    scrollState.buttonDown = true;
    scrollState.pressPoint = POINT{10, screenLayout.categoryBarRect.top + 5};
    screenLayout.selectionRect = screenLayout.categoryBarRect;
    Repaint();
    LONG top = screenLayout.categoryBarRect.top;
    for (int x : {60, 150, 230}) {
        EXPECT_EQ(FramePixel(x, top + 20), GetPixel(skinImage.skinDC, x % 48 + 48 * (x / 48), 40 + 20)) << x;
    }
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
