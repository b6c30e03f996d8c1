// Which source pixel each destination pixel of StretchBlt and AlphaBlend takes. The expected maps
// are those the platform's own drawing gives for the same calls.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "win32.h"

namespace {

// A memory DC with its own bitmap selected. It owns both handles, so it is used in place through
// its dc and not copied.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;

    Canvas(int w, int h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        // GDI will not delete a bitmap that is selected into a DC, so the first one goes back in
        // before the two are freed.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// The two blends are AlphaBlend with a constant alpha of 255 and of 128. The first should show
// source colours unchanged; the second mixes them with the ground, so it needs its own codes and a
// black ground.
enum Op { STRETCH, OPAQUE_BLEND, HALF_BLEND };

struct Box {
    int x, y, w, h;
};

// One call and the maps it must give. The boxes may reach past their bitmaps or start below zero,
// as in some cases. Each map runs over the whole destination bitmap, so dots also fill what lies
// beside the box.
struct Case {
    Op op;
    int srcWidth, srcHeight, destWidth, destHeight;
    Box dest, src;
    RECT clip;  // left < 0: none
    // The source column of each destination column along the first drawn row, and the source row
    // of each destination row along the first drawn column; "." where nothing was drawn, both
    // empty when the call fails.
    const char* columns;
    const char* rows;
};

// No source code may equal this colour: white would need column and row 4095. Black will not do
// for the unblended codes, as source pixel 0,0 is black itself.
const COLORREF UNTOUCHED = RGB(255, 255, 255);

// Every source pixel tells where it came from; under a half blend over black the codes stay apart.
COLORREF Code(Op op, int x, int y) {
    // Steps of 8 stay apart when halved: columns 0, 1 and 2 become 2, 6 and 10. Column and row
    // must stay below 32 to fit a byte. The blue of 100 comes out as 50, so no drawn pixel can be
    // taken for the black ground.
    if (op == HALF_BLEND) return RGB(8 * x + 4, 8 * y + 4, 100);
    // The column takes the low 12 bits and the row the high 12, so 3,2 gives 0x2003; both must be
    // below 4096.
    return static_cast<COLORREF>(x | (y << 12));
}

COLORREF HalfOverBlack(COLORREF c) {
    // Alpha 128 over zero, rounded to nearest: 100 gives (12800 + 127) / 255 = 50. Decode compares
    // for equality, so a blend that rounds otherwise would match no source pixel or a wrong one.
    auto mix = [](int s) { return (s * 128 + 127) / 255; };
    return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

// The source pixel a destination pixel shows: {-1, -1} untouched, {-2, -2} no source pixel.
std::pair<int, int> Decode(const Case& c, COLORREF v) {
    COLORREF blank = c.op == HALF_BLEND ? RGB(0, 0, 0) : UNTOUCHED;
    if (v == blank) return {-1, -1};
    for (int y = 0; y < c.srcHeight; ++y)
        for (int x = 0; x < c.srcWidth; ++x) {
            COLORREF code = Code(c.op, x, y);
            if ((c.op == HALF_BLEND ? HalfOverBlack(code) : code) == v) return {x, y};
        }
    return {-2, -2};
}

std::string Join(const std::vector<int>& values) {
    std::string out;
    for (int v : values) {
        if (!out.empty()) out += ' ';
        // Pixels that Decode could not trace come out as "?", which no expected map holds, so they
        // fail the comparison.
        out += v >= 0 ? std::to_string(v) : std::string(v == -1 ? "." : "?");
    }
    return out;
}

// Draws the case and reads back the two maps; pixels off the grid of drawn rows and columns, or
// disagreeing with it, are reported as a failure.
void RunCase(const Case& c, std::string* columns, std::string* rows) {
    Canvas src(c.srcWidth, c.srcHeight), dest(c.destWidth, c.destHeight);
    for (int y = 0; y < c.srcHeight; ++y)
        for (int x = 0; x < c.srcWidth; ++x) SetPixel(src.dc, x, y, Code(c.op, x, y));
    COLORREF blank = c.op == HALF_BLEND ? RGB(0, 0, 0) : UNTOUCHED;
    // Filled before the clip is set, since SetPixel would leave out what lies outside it.
    for (int y = 0; y < c.destHeight; ++y)
        for (int x = 0; x < c.destWidth; ++x) SetPixel(dest.dc, x, y, blank);
    if (c.clip.left >= 0) IntersectClipRect(dest.dc, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    BOOL ok;
    if (c.op == STRETCH) {
        ok = StretchBlt(dest.dc, c.dest.x, c.dest.y, c.dest.w, c.dest.h, src.dc, c.src.x, c.src.y, c.src.w, c.src.h,
                        SRCCOPY);
    } else {
        // The last 0 means that the source has no alpha of its own, so the constant alone sets the
        // mix.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(c.op == OPAQUE_BLEND ? 255 : 128), 0};
        ok = AlphaBlend(dest.dc, c.dest.x, c.dest.y, c.dest.w, c.dest.h, src.dc, c.src.x, c.src.y, c.src.w, c.src.h,
                        blend);
    }
    // GetPixel gives CLR_INVALID outside the clip region, which Decode would take for a foreign
    // colour instead of untouched ground.
    SelectClipRgn(dest.dc, nullptr);
    std::vector<std::vector<std::pair<int, int>>> seen(c.destHeight, std::vector<std::pair<int, int>>(c.destWidth));
    int firstRow = -1, firstColumn = -1;
    for (int y = 0; y < c.destHeight; ++y)
        for (int x = 0; x < c.destWidth; ++x) {
            seen[y][x] = Decode(c, GetPixel(dest.dc, x, y));
            if (seen[y][x].first != -1 && firstRow < 0) firstRow = y;
        }
    columns->clear();
    rows->clear();
    // AlphaBlend fails when the source box leaves its bitmap, as in the last case; both maps are
    // then empty and the destination must be as it was filled.
    if (!ok) {
        EXPECT_LT(firstRow, 0) << "a failed call drew";
        return;
    }
    // A call that succeeds but draws nothing leaves the maps empty too, and there is no first
    // column to look for.
    if (firstRow < 0) return;
    for (int x = 0; x < c.destWidth && firstColumn < 0; ++x)
        if (seen[firstRow][x].first != -1) firstColumn = x;
    std::vector<int> columnMap, rowMap;
    // One row and one column tell the rest only if the two axes are mapped apart from each other.
    // The loop below checks that: with columns "1 3 5 7" and rows "0 2 4 6", pixel 2,1 must show
    // source 5,2.
    for (int x = 0; x < c.destWidth; ++x) columnMap.push_back(seen[firstRow][x].first);
    for (int y = 0; y < c.destHeight; ++y) rowMap.push_back(seen[y][firstColumn].second);
    for (int y = 0; y < c.destHeight; ++y)
        for (int x = 0; x < c.destWidth; ++x) {
            bool drawn = columnMap[x] != -1 && rowMap[y] != -1;
            std::pair<int, int> expected = drawn ? std::make_pair(columnMap[x], rowMap[y]) : std::make_pair(-1, -1);
            EXPECT_EQ(seen[y][x], expected) << "pixel " << x << "," << y;
        }
    *columns = Join(columnMap);
    *rows = Join(rowMap);
}

// When shrinking, row i starts at i * source / dest, rounded with halves up, and a column takes
// the pixel before the next start. For 9 to 4 the starts are 0, 2.25, 4.5 and 6.75, so the rows
// are 0 2 5 7 and the columns 1 4 6 8. Enlarging takes the source under the pixel's centre, and
// the lower one on a tie: 2 to 3 gives 0 0 1. A single column is apart: StretchBlt takes 10 of 12,
// AlphaBlend 4 of 5.
const Case CASES[] = {
        {STRETCH, 8, 8, 4, 4, {0, 0, 4, 4}, {0, 0, 8, 8}, {-1, 0, 0, 0}, "1 3 5 7", "0 2 4 6"},
        {STRETCH, 9, 9, 4, 4, {0, 0, 4, 4}, {0, 0, 9, 9}, {-1, 0, 0, 0}, "1 4 6 8", "0 2 5 7"},
        {STRETCH, 3, 3, 1, 1, {0, 0, 1, 1}, {0, 0, 3, 3}, {-1, 0, 0, 0}, "1", "0"},
        {STRETCH, 2, 1, 1, 1, {0, 0, 1, 1}, {0, 0, 2, 1}, {-1, 0, 0, 0}, "0", "0"},
        {STRETCH, 12, 1, 1, 1, {0, 0, 1, 1}, {0, 0, 12, 1}, {-1, 0, 0, 0}, "10", "0"},
        {STRETCH, 7, 7, 2, 2, {0, 0, 2, 2}, {0, 0, 7, 7}, {-1, 0, 0, 0}, "3 6", "0 4"},
        {STRETCH, 10, 10, 3, 3, {0, 0, 3, 3}, {0, 0, 10, 10}, {-1, 0, 0, 0}, "2 6 9", "0 3 7"},
        {STRETCH, 7, 7, 3, 3, {0, 0, 3, 3}, {0, 0, 7, 7}, {-1, 0, 0, 0}, "1 4 6", "0 2 5"},
        {STRETCH, 3, 3, 2, 2, {0, 0, 2, 2}, {0, 0, 3, 3}, {-1, 0, 0, 0}, "1 2", "0 2"},
        {STRETCH, 9, 9, 6, 6, {0, 0, 6, 6}, {0, 0, 9, 9}, {-1, 0, 0, 0}, "1 2 4 5 7 8", "0 2 3 5 6 8"},
        {STRETCH, 7, 7, 5, 5, {0, 0, 5, 5}, {0, 0, 7, 7}, {-1, 0, 0, 0}, "0 2 3 5 6", "0 1 3 4 6"},
        {STRETCH, 16, 16, 5, 5, {0, 0, 5, 5}, {0, 0, 16, 16}, {-1, 0, 0, 0}, "2 5 9 12 15", "0 3 6 10 13"},
        {STRETCH, 16, 16, 11, 11, {0, 0, 11, 11}, {0, 0, 16, 16}, {-1, 0, 0, 0}, "0 2 3 5 6 8 9 11 12 14 15", "0 1 3 4 6 7 9 10 12 13 15"},
        {STRETCH, 16, 16, 13, 13, {0, 0, 13, 13}, {0, 0, 16, 16}, {-1, 0, 0, 0}, "0 1 3 4 5 6 8 9 10 11 13 14 15", "0 1 2 4 5 6 7 9 10 11 12 14 15"},
        {STRETCH, 17, 17, 16, 16, {0, 0, 16, 16}, {0, 0, 17, 17}, {-1, 0, 0, 0}, "0 1 2 3 4 5 6 8 9 10 11 12 13 14 15 16", "0 1 2 3 4 5 6 7 9 10 11 12 13 14 15 16"},
        {STRETCH, 31, 31, 16, 16, {0, 0, 16, 16}, {0, 0, 31, 31}, {-1, 0, 0, 0}, "1 3 5 7 9 11 13 15 16 18 20 22 24 26 28 30", "0 2 4 6 8 10 12 14 16 17 19 21 23 25 27 29"},
        {STRETCH, 1, 1, 7, 7, {0, 0, 7, 7}, {0, 0, 1, 1}, {-1, 0, 0, 0}, "0 0 0 0 0 0 0", "0 0 0 0 0 0 0"},
        {STRETCH, 2, 2, 3, 3, {0, 0, 3, 3}, {0, 0, 2, 2}, {-1, 0, 0, 0}, "0 0 1", "0 0 1"},
        {STRETCH, 5, 5, 7, 7, {0, 0, 7, 7}, {0, 0, 5, 5}, {-1, 0, 0, 0}, "0 1 1 2 3 3 4", "0 1 1 2 3 3 4"},
        {STRETCH, 4, 4, 7, 7, {0, 0, 7, 7}, {0, 0, 4, 4}, {-1, 0, 0, 0}, "0 0 1 1 2 3 3", "0 0 1 1 2 3 3"},
        {STRETCH, 3, 3, 8, 8, {0, 0, 8, 8}, {0, 0, 3, 3}, {-1, 0, 0, 0}, "0 0 0 1 1 2 2 2", "0 0 0 1 1 2 2 2"},
        {STRETCH, 16, 16, 24, 24, {0, 0, 24, 24}, {0, 0, 16, 16}, {-1, 0, 0, 0}, "0 0 1 2 2 3 4 4 5 6 6 7 8 8 9 10 10 11 12 12 13 14 14 15", "0 0 1 2 2 3 4 4 5 6 6 7 8 8 9 10 10 11 12 12 13 14 14 15"},
        {STRETCH, 8, 16, 20, 40, {0, 0, 20, 11}, {2, 0, 1, 16}, {-1, 0, 0, 0}, "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2", "0 1 3 4 6 7 9 10 12 13 15 . . . . . . . . . . . . . . . . . . . . . . . . . . . . ."},
        {STRETCH, 8, 16, 20, 40, {0, 0, 7, 24}, {2, 0, 4, 16}, {-1, 0, 0, 0}, "2 2 3 3 4 5 5 . . . . . . . . . . . . .", "0 0 1 2 2 3 4 4 5 6 6 7 8 8 9 10 10 11 12 12 13 14 14 15 . . . . . . . . . . . . . . . ."},
        {STRETCH, 8, 16, 20, 40, {0, 0, 3, 5}, {0, 0, 7, 16}, {-1, 0, 0, 0}, "1 4 6 . . . . . . . . . . . . . . . . .", "0 3 6 10 13 . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . ."},
        {STRETCH, 19, 18, 16, 15, {3, 2, 11, 11}, {2, 1, 16, 16}, {-1, 0, 0, 0}, ". . . 2 4 5 7 8 10 11 13 14 16 17 . .", ". . 1 2 4 5 7 8 10 11 13 14 16 . ."},
        {STRETCH, 9, 5, 6, 6, {2, 1, 1, 4}, {3, 0, 5, 5}, {-1, 0, 0, 0}, ". . 6 . . .", ". 0 1 3 4 ."},
        {STRETCH, 16, 16, 11, 11, {0, 0, 11, 11}, {0, 0, 16, 16}, {2, 1, 100, 100}, ". . 3 5 6 8 9 11 12 14 15", ". 1 3 4 6 7 9 10 12 13 15"},
        {STRETCH, 16, 16, 11, 11, {-2, -1, 11, 11}, {0, 0, 16, 16}, {-1, 0, 0, 0}, "3 5 6 8 9 11 12 14 15 . .", "1 3 4 6 7 9 10 12 13 15 ."},
        {STRETCH, 5, 5, 7, 7, {-2, -1, 7, 7}, {0, 0, 5, 5}, {-1, 0, 0, 0}, "1 2 3 3 4 . .", "1 1 2 3 3 4 ."},
        {STRETCH, 16, 16, 25, 25, {1, 1, 24, 24}, {0, 0, 16, 16}, {3, 2, 100, 100}, ". . . 1 2 2 3 4 4 5 6 6 7 8 8 9 10 10 11 12 12 13 14 14 15", ". . 0 1 2 2 3 4 4 5 6 6 7 8 8 9 10 10 11 12 12 13 14 14 15"},
        {STRETCH, 8, 8, 16, 16, {0, 0, 4, 4}, {-2, -2, 8, 8}, {-1, 0, 0, 0}, ". 1 3 5 . . . . . . . . . . . .", ". 0 2 4 . . . . . . . . . . . ."},
        {STRETCH, 8, 8, 16, 16, {0, 0, 16, 16}, {4, 4, 8, 8}, {-1, 0, 0, 0}, "4 4 5 5 6 6 7 7 . . . . . . . .", "4 4 5 5 6 6 7 7 . . . . . . . ."},
        {STRETCH, 8, 8, 16, 16, {0, 0, 12, 12}, {-3, -3, 9, 9}, {-1, 0, 0, 0}, ". . . . 0 1 1 2 3 4 4 5 . . . .", ". . . . 0 1 1 2 3 4 4 5 . . . ."},
        {STRETCH, 8, 8, 16, 16, {0, 0, 6, 6}, {5, 5, 9, 9}, {-1, 0, 0, 0}, "6 7 . . . . . . . . . . . . . .", "5 7 . . . . . . . . . . . . . ."},
        {STRETCH, 9, 9, 8, 8, {0, 0, 6, 6}, {0, 0, 9, 9}, {-1, 0, 0, 0}, "1 2 4 5 7 8 . .", "0 2 3 5 6 8 . ."},
        {OPAQUE_BLEND, 5, 1, 1, 1, {0, 0, 1, 1}, {0, 0, 5, 1}, {-1, 0, 0, 0}, "4", "0"},
        {OPAQUE_BLEND, 16, 16, 11, 11, {0, 0, 11, 11}, {0, 0, 16, 16}, {-1, 0, 0, 0}, "0 2 3 5 6 8 9 11 12 14 15", "0 1 3 4 6 7 9 10 12 13 15"},
        {OPAQUE_BLEND, 10, 10, 10, 10, {0, 0, 7, 3}, {2, 1, 7, 8}, {-1, 0, 0, 0}, "2 3 4 5 6 7 8 . . .", "1 4 6 . . . . . . ."},
        {HALF_BLEND, 10, 10, 10, 10, {2, 1, 3, 7}, {2, 3, 7, 5}, {3, 2, 100, 100}, ". . . 6 8 . . . . .", ". . 4 4 5 6 6 7 . ."},
        {OPAQUE_BLEND, 5, 5, 7, 7, {0, 0, 7, 7}, {0, 0, 5, 5}, {-1, 0, 0, 0}, "0 1 1 2 3 3 4", "0 1 1 2 3 3 4"},
        {OPAQUE_BLEND, 8, 8, 16, 16, {0, 0, 4, 4}, {4, 4, 8, 8}, {-1, 0, 0, 0}, "", ""},
};

// Clips and boxes off the edge hide pixels but do not shift the map: 16 to 11 begins "0 2 3 5"
// across, and with a clip at column 2 it begins ". . 3 5". StretchBlt draws what exists of a
// source box partly outside its bitmap: 8 to 4 from -2 gives ". 1 3 5".
TEST(Stretch, EachDestinationPixelTakesThePlatformsSourcePixel) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << ", " << c.src.w << "x" << c.src.h << " at " << c.src.x
                                        << "," << c.src.y << " -> " << c.dest.w << "x" << c.dest.h << " at "
                                        << c.dest.x << "," << c.dest.y << ", clip " << c.clip.left << ","
                                        << c.clip.top);
        std::string columns, rows;
        RunCase(c, &columns, &rows);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
    }
}

// The skin halved to a 240 x 320 screen keeps the odd columns and the even rows.
TEST(Stretch, HalvingTheSkinKeepsOddColumnsAndEvenRows) {
    Canvas skin(480, 250), half(240, 125);
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 480; ++x) SetPixel(skin.dc, x, y, Code(STRETCH, x, y));
    ASSERT_TRUE(StretchBlt(half.dc, 0, 0, 240, 125, skin.dc, 0, 0, 480, 250, SRCCOPY));
    // Destination 10,10 must show source 21,20, and the last column, 239, shows 479. The assertion
    // stops at the first wrong pixel, as one shifted map could otherwise report 30000 of them.
    for (int y = 0; y < 125; ++y)
        for (int x = 0; x < 240; ++x) ASSERT_EQ(GetPixel(half.dc, x, y), Code(STRETCH, 2 * x + 1, 2 * y)) << x << "," << y;
}

}  // namespace
