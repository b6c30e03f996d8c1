// The bands of the launcher window for the screens it runs on.
#include "launcher_window_fixture.h"

// Checks how the client area is divided into bands, first by calling ComputeScreenLayout with
// plain sizes and no window, then through a real window whose Open runs BuildScreen. Both ways
// write the global screenLayout, which the tests read back. The two RECT operators serve the gtest
// comparisons and stand outside the unnamed namespace, because gtest's templates find them by
// argument lookup in the global namespace, where RECT lives.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Without this gtest would print a failing RECT as raw bytes.
static std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// At scale 1 the status strip takes 16 px, the title 24 and the category bar 40, leaving 320 - 80
// = 240 for the list. In a window the status and service bands have no height, so the list gains
// 16. The page is the list and category bar together; the service zone overlaps status and title.
TEST(ScreenLayoutTest, Bands) {
    struct Case {
        LONG width, height;
        bool fullScreen;
        int scale;
        RECT status, service, title, list, categoryBar, page;
        LONG listAreaHeight;
    } cases[] = {
        {240, 320, true, 1, {0, 0, 240, 16}, {20, 0, 100, 32}, {0, 16, 240, 40}, {0, 40, 240, 280},
         {0, 280, 240, 320}, {0, 40, 240, 320}, 240},
        {480, 640, true, 2, {0, 0, 480, 32}, {40, 0, 200, 64}, {0, 32, 480, 80}, {0, 80, 480, 560},
         {0, 560, 480, 640}, {0, 80, 480, 640}, 480},
        {240, 320, false, 1, {0, 0, 240, 0}, {0, 0, 240, 0}, {0, 0, 240, 24}, {0, 24, 240, 280},
         {0, 280, 240, 320}, {0, 24, 240, 320}, 256},
        {480, 640, false, 2, {0, 0, 480, 0}, {0, 0, 480, 0}, {0, 0, 480, 48}, {0, 48, 480, 560},
         {0, 560, 480, 640}, {0, 48, 480, 640}, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.fullScreen ? " full screen" : ""));
        ComputeScreenLayout(c.width, c.height, c.fullScreen, c.scale);
        // The outer parentheses keep the macro from splitting the braces at their commas.
        EXPECT_EQ(screenLayout.clientRect, (RECT{0, 0, c.width, c.height}));
        EXPECT_EQ(screenLayout.clientHeight, c.height);
        EXPECT_EQ(screenLayout.statusRect, c.status);
        EXPECT_EQ(screenLayout.serviceRect, c.service);
        EXPECT_EQ(screenLayout.titleRect, c.title);
        EXPECT_EQ(screenLayout.listRect, c.list);
        EXPECT_EQ(screenLayout.categoryBarRect, c.categoryBar);
        EXPECT_EQ(screenLayout.pageRect, c.page);
        EXPECT_EQ(screenLayout.listAreaHeight, c.listAreaHeight);
    }
}

TEST(ScreenLayoutTest, LayoutLeavesTheSelectionAlone) {
    screenLayout.selectionRect = RECT{0, 50, 240, 86};
    ComputeScreenLayout(240, 320, true, 1);
    EXPECT_EQ(screenLayout.selectionRect, (RECT{0, 50, 240, 86}));
    // The layout outlives the test, so the made-up selection is removed for those that follow.
    screenLayout.selectionRect = RECT{};
}

class BuildScreenTest : public LauncherWindowTest {};

TEST_F(BuildScreenTest, BuffersHaveTheClientSize) {
    Open(480, 640);
    EXPECT_EQ(screenLayout.clientRect, (RECT{0, 0, 480, 640}));
    EXPECT_EQ(screenLayout.listAreaHeight, 480);
    for (BackBuffer* buffer : {&frameBuffer, &scratchBuffer, &oldFrameBuffer, &newFrameBuffer}) {
        BITMAP info = {};
        // Stops the test on a missing buffer before its bitmap is queried.
        ASSERT_NE(buffer->dc, (HDC)NULL);
        // GetObjectW returns the number of bytes it stored, so a full BITMAP confirms that the
        // sizes below were filled in.
        ASSERT_EQ(GetObjectW(buffer->bitmap, sizeof info, &info), (int)sizeof info);
        EXPECT_EQ(info.bmWidth, 480);
        EXPECT_EQ(info.bmHeight, 640);
    }
    ASSERT_NE(skinImage.skinDC, (HDC)NULL);
}

TEST_F(BuildScreenTest, SecondBuildKeepsLayoutAndSkin) {
    Open(240, 320);
    // Open has already built the screen once; these copies hold that state for comparison after
    // the second build.
    ScreenLayout before = screenLayout;
    SkinImage skin = skinImage;
    BuildScreen(window);
    EXPECT_EQ(screenLayout.titleRect, before.titleRect);
    EXPECT_EQ(screenLayout.listRect, before.listRect);
    EXPECT_EQ(screenLayout.categoryBarRect, before.categoryBarRect);
    EXPECT_EQ(screenLayout.listAreaHeight, before.listAreaHeight);
    // Equal handles show that the skin was kept, not loaded again.
    EXPECT_EQ(skinImage.skinDC, skin.skinDC);
    EXPECT_EQ(skinImage.bitmap, skin.bitmap);
    // Only presence is required here: the test does not demand the same frame buffer handle after
    // a rebuild.
    EXPECT_NE(frameBuffer.dc, (HDC)NULL);
}

}  // namespace
