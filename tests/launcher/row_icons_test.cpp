// Rows whose shortcuts name an icon: the icon laid over the row at the lane's left, the name
// beside it; every other row exactly as a row without a shortcut to read.
#include "launcher_window_fixture.h"

#include <filesystem>

#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/row_icons.h"
#include "support/icon_files.h"

namespace {

const std::string APPS = "Windows/Start Menu/Programs/Applications/";
const std::string ICONS = "Program Files/Tarvel/icons/";

class RowIconsTest : public LauncherWindowTest {
protected:
    // A 32 x 32 icon as the device tool writes it: opaque blue on the left half, uncovered on the
    // right, and at (20, 5) red at half coverage.
    void WriteIcon(const std::string& name) {
        const int n = 32;
        std::vector<uint32_t> pixels(static_cast<size_t>(2 * n) * n, 0xFF000000);
        for (int y = 0; y < n; y++) {
            for (int x = 0; x < n / 2; x++) {
                pixels[static_cast<size_t>(y) * 2 * n + x] = 0xFF0000FF;
                pixels[static_cast<size_t>(y) * 2 * n + n + x] = 0xFFFFFFFF;
            }
        }
        pixels[5 * 2 * n + 20] = 0xFF800000;
        pixels[5 * 2 * n + n + 20] = 0xFF808080;
        ASSERT_TRUE(WriteRgbaPng(device.Path(ICONS + name), 2 * n, n, pixels));
    }

    // Row i's shortcut holds this text.
    void Shortcut(size_t i, const std::string& text) {
        std::string file = "row" + std::to_string(i) + ".lnk";
        device.WriteFile(APPS + file, text);
        CopyText(records[i].target, Wide("\\" + APPS + file).c_str());
        for (WCHAR& c : records[i].target) c = c == u'/' ? u'\\' : c;
    }

    std::vector<COLORREF> Row(size_t i) {
        int s = displayScale;
        std::vector<COLORREF> pixels;
        LONG top = screenLayout.listRect.top + static_cast<LONG>(i) * 36 * s;
        for (LONG y = top; y < top + 36 * s; y++)
            for (LONG x = screenLayout.listRect.left; x < screenLayout.listRect.right; x++)
                pixels.push_back(FramePixel(x, y));
        return pixels;
    }

    void Compose() {
        ForgetRowIcons();
        itemStore.pageSerial++;
        ComposeFrame(frameBuffer.dc, screenLayout.clientRect, 0);
    }
};

TEST_F(RowIconsTest, AnIconSitsAtTheLanesLeftOverTheRowAndTheNameCentresBesideIt) {
    for (int width : {240, 480}) {
        SCOPED_TRACE(width);
        Open(width, width * 4 / 3);
        Page(2);
        std::filesystem::create_directories(device.Path(ICONS));
        WriteIcon("app.png");
        Compose();
        std::vector<COLORREF> plain = Row(0);
        Shortcut(0, "30#\"\\Windows\\cprog.exe\"?\\Program Files\\Tarvel\\icons\\app.png");
        Compose();
        int s = displayScale;
        LONG side = 32 * s;
        LONG a = screenLayout.listRect.left + 5 * s + 2;
        LONG b = screenLayout.listRect.right - 5 * s - 2;
        LONG top = screenLayout.listRect.top + 2 * s;
        COLORREF background = SkinColor(SKIN_COLOR_ROW_BACKGROUND);
        EXPECT_EQ(FramePixel(a, top), RGB(0, 0, 255));
        EXPECT_EQ(FramePixel(a + side / 2 - 1, top + side - 1), RGB(0, 0, 255));
        EXPECT_EQ(FramePixel(a - 1, top), background);
        EXPECT_EQ(FramePixel(a + side / 2, top), background);
        EXPECT_EQ(FramePixel(a, top - 1), background);
        auto half = [&](int c) { return static_cast<BYTE>((0x80 * 255 + c * (255 - 0x80) + 127) / 255); };
        EXPECT_EQ(FramePixel(a + 20 * s, top + 5 * s),
                  RGB(half(GetRValue(background)), 0, 0) | RGB(0, (GetGValue(background) * 127 + 127) / 255,
                                                               (GetBValue(background) * 127 + 127) / 255));
        // The name's ink: none over the icon or its gap, centred in what is left of the lane.
        COLORREF ink = SkinColor(SKIN_COLOR_ITEM_TEXT);
        LONG left = a + side + 4 * s, first = -1, last = -1, firstPlain = -1, lastPlain = -1;
        std::vector<COLORREF> row = Row(0);
        LONG w = screenLayout.listRect.right - screenLayout.listRect.left;
        for (size_t k = 0; k < row.size(); k++) {
            LONG x = static_cast<LONG>(k % w) + screenLayout.listRect.left;
            if (row[k] == ink) {
                first = first < 0 || x < first ? x : first;
                last = x > last ? x : last;
            }
            if (plain[k] == ink) {
                firstPlain = firstPlain < 0 || x < firstPlain ? x : firstPlain;
                lastPlain = x > lastPlain ? x : lastPlain;
            }
        }
        ASSERT_GE(first, 0);
        EXPECT_GE(first, left);
        EXPECT_LT(last, b);
        // The same text, moved from the lane's centre to the centre of its rest.
        EXPECT_EQ(last - first, lastPlain - firstPlain);
        EXPECT_NEAR((first + last) / 2.0 - (firstPlain + lastPlain) / 2.0, (left - a) / 2.0, 1.0);
    }
}

TEST_F(RowIconsTest, ALongNameBesideAnIconIsCutAtTheLanesEnd) {
    Open(240, 320);
    Page(1);
    std::filesystem::create_directories(device.Path(ICONS));
    WriteIcon("app.png");
    CopyText(records[0].name, TEXT("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    Shortcut(0, "\"\\Windows\\cprog.exe\"?\\Program Files\\Tarvel\\icons\\app.png");
    Compose();
    LONG a = 7, b = 240 - 7, left = a + 32 + 4;
    COLORREF ink = SkinColor(SKIN_COLOR_ITEM_TEXT);
    int inLane = 0, outside = 0;
    for (LONG y = screenLayout.listRect.top; y < screenLayout.listRect.top + 35; y++) {
        for (LONG x = 0; x < 240; x++) {
            bool isInk = FramePixel(x, y) == ink;
            (x >= left && x < b ? inLane : outside) += isInk;
        }
    }
    EXPECT_GT(inLane, 100);
    EXPECT_EQ(outside, 0);
}

// A page longer than the icons kept at once: scrolled to its end and back, every row drawn shows
// its icon again.
TEST_F(RowIconsTest, APageOfMoreIconsThanAreKeptShowsEachWhenScrolledBack) {
    Open(240, 320);
    Page(400);
    std::filesystem::create_directories(device.Path(ICONS));
    WriteIcon("app.png");
    for (size_t i = 0; i < records.size(); i++)
        Shortcut(i, "\"\\Windows\\cprog.exe\"?\\Program Files\\Tarvel\\icons\\app.png");
    Compose();
    LONG a = 7, top = screenLayout.listRect.top + 2;
    EXPECT_EQ(FramePixel(a, top), RGB(0, 0, 255));
    for (LONG scroll = 0; scroll <= listGeometry.maxScroll; scroll += 36 * 5)
        ComposeFrame(frameBuffer.dc, screenLayout.clientRect, scroll);
    ComposeFrame(frameBuffer.dc, screenLayout.clientRect, listGeometry.maxScroll);
    ComposeFrame(frameBuffer.dc, screenLayout.clientRect, 0);
    EXPECT_EQ(FramePixel(a, top), RGB(0, 0, 255));
    EXPECT_EQ(FramePixel(a, top + 36 * 3), RGB(0, 0, 255));
}

// Every way a shortcut can fail to give an icon leaves its row as a row with no shortcut at all.
TEST_F(RowIconsTest, ARowWithoutAUsableIconIsDrawnAsToday) {
    Open(240, 320);
    Page(7);
    std::filesystem::create_directories(device.Path(ICONS));
    device.WriteFile(ICONS + "bad.png", "not a picture");
    ASSERT_TRUE(WriteRgbaPng(device.Path(ICONS + "odd.png"), 3, 2, std::vector<uint32_t>(6, 0xFF0000FF)));
    Compose();
    std::vector<std::vector<COLORREF>> today;
    for (size_t i = 0; i < records.size(); i++) today.push_back(Row(i));
    const char* const texts[] = {
        "\"\\Windows\\cprog.exe\"",                                         // no icon part
        "\"\\Windows\\cprog.exe\"?\\Program Files\\Tarvel\\icons\\gone.png",  // a missing file
        "\"\\Windows\\cprog.exe\"?\\Program Files\\Tarvel\\icons\\bad.png",   // no picture
        "\"\\Windows\\cprog.exe\"?\\Program Files\\Tarvel\\icons\\odd.png",   // neither square nor double
        "\"\\Windows\\cprog.exe\"?\\Windows\\cprog.exe,-101",               // a resource
        "",                                                                 // an empty shortcut
    };
    for (size_t i = 0; i < 6; i++) Shortcut(i, texts[i]);
    // Row 6 names a shortcut that is not there.
    CopyText(records[6].target, TEXT("\\Windows\\Start Menu\\Programs\\Applications\\none.lnk"));
    Compose();
    for (size_t i = 0; i < records.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Row(i) == today[i]);
    }
}

}  // namespace
