// The index strip with the IndexLetters option, through the window procedure: a touch at a
// letter's height brings that letter's first row up, and the held letter shows beside the strip.
#include "launcher_window_fixture.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/paint.h"
#include "Tarvel/shell/commands.h"

namespace {

const char16_t* const WORDS[26] = {u"Alpha",  u"Bravo",   u"Charlie", u"Delta",  u"Echo",     u"Foxtrot", u"Golf",
                                   u"Hotel",  u"India",   u"Juliett", u"Kilo",   u"Lima",     u"Mike",    u"November",
                                   u"Oscar",  u"Papa",    u"Quebec",  u"Romeo",  u"Sierra",   u"Tango",   u"Uniform",
                                   u"Victor", u"Whiskey", u"Xray",    u"Yankee", u"Zulu"};

class IndexLettersTest : public LauncherWindowTest {
protected:
    // Applications of Alpha..Zulu at 240 x 320: list 40-280, 26 rows of 36, maxScroll 696.
    void Open(bool option) {
        LauncherWindowTest::Open(240, 320);
        indexLetters = option ? 1 : 0;
        Page(26);
        for (size_t i = 0; i < records.size(); i++) CopyText(records[i].name, WORDS[i]);
        LayoutPage();
    }
    // The middle of letter p's part of the strip.
    int LetterY(int p) { return screenLayout.listRect.top + (2 * p + 1) * screenLayout.listAreaHeight / 52; }
    std::vector<std::pair<WPARAM, LPARAM>> Posted() {
        std::vector<std::pair<WPARAM, LPARAM>> commands;
        MSG msg;
        while (PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back({msg.wParam, msg.lParam});
        return commands;
    }
    std::vector<COLORREF> ListPixels() {
        std::vector<COLORREF> pixels;
        for (int y = screenLayout.listRect.top; y < screenLayout.listRect.bottom; y++)
            for (int x = 0; x < 240; x++) pixels.push_back(FramePixel(x, y));
        return pixels;
    }
};

// A touch at the letter's height, then a tap on the row that shows the letter's item: the top row
// while the list can scroll that far (Alpha to Tango), then the end of the list shows the rest.
// Without the option every letter leads to the top, where Alpha is.
TEST_F(IndexLettersTest, ATouchAtALetterThenATapOnItsRowStartsItsItem) {
    for (bool option : {true, false}) {
        for (int p = 0; p < 26; p++) {
            SCOPED_TRACE(testing::Message() << (option ? "on, " : "off, ") << static_cast<char>('A' + p));
            Open(option);
            Scroll() = 300;
            Down(230, LetterY(p));
            Up(230, LetterY(p));
            ASSERT_TRUE(Posted().empty());
            LONG row = option ? p : 0;
            EXPECT_EQ(Scroll(), option ? std::min<LONG>(36 * p, 696) : 0);
            int y = screenLayout.listRect.top + listGeometry.rowOffsets[row] - Scroll() + 18;
            if (row <= 19) {
                EXPECT_EQ(y, screenLayout.listRect.top + 18) << "the top row";
            }
            Down(120, y);
            Up(120, y);
            auto posted = Posted();
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].first, static_cast<WPARAM>(CMD_ACTIVATE_ITEM));
            ASSERT_EQ(posted[0].second, row);
            EXPECT_EQ(Narrow(records[row].name), Narrow(option ? WORDS[p] : u"Alpha"));
            DestroyWindow(window);
            window = NULL;
        }
    }
}

// Held, the letter shows in a square left of the strip, following the finger; the release takes
// it away, leaving the list as a frame without it. Without the option nothing is drawn.
TEST_F(IndexLettersTest, TheHeldLetterShowsBesideTheStripUntilTheRelease) {
    for (bool option : {true, false}) {
        SCOPED_TRACE(option ? "on" : "off");
        Open(option);
        Repaint();
        for (int p : {13, 16}) {
            SCOPED_TRACE(p);
            if (p == 13) {
                Down(230, LetterY(p));
            } else {
                Move(230, LetterY(p));
            }
            HostPumpMessages();
            std::vector<COLORREF> held = ListPixels();
            int top = LetterY(p) - 24;
            if (option) {
                EXPECT_EQ(FramePixel(136, LetterY(p)), SkinColor(SKIN_COLOR_SEPARATOR)) << "the square's edge";
                EXPECT_EQ(FramePixel(140, top + 4), SkinColor(SKIN_COLOR_ROW_BACKGROUND)) << "inside the square";
            }
            // The same frame without the letter: the list and the press's tint.
            ComposeFrame(frameBuffer.dc, screenLayout.listRect, Scroll());
            DrawHighlight(screenLayout.listRect);
            std::vector<COLORREF> plain = ListPixels();
            int inside = 0, outside = 0;
            for (size_t i = 0; i < held.size(); i++) {
                int x = static_cast<int>(i % 240), y = screenLayout.listRect.top + static_cast<int>(i / 240);
                bool inBox = x >= 136 && x < 184 && y >= top && y < top + 48;
                if (held[i] != plain[i]) ++(inBox ? inside : outside);
            }
            EXPECT_EQ(outside, 0);
            if (option) {
                EXPECT_GT(inside, 4 * 48);
            } else {
                EXPECT_EQ(inside, 0);
            }
            Repaint();
        }
        Up(230, LetterY(16));
        HostPumpMessages();
        std::vector<COLORREF> released = ListPixels();
        ComposeFrame(frameBuffer.dc, screenLayout.listRect, Scroll());
        DrawHighlight(screenLayout.listRect);
        EXPECT_TRUE(released == ListPixels());
        DestroyWindow(window);
        window = NULL;
    }
}

}  // namespace
