// Row offsets, scroll limits, row lookup and the keyboard selection rules over a store of
// hand-made records.
#include <gtest/gtest.h>

#include <vector>

#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/launcher_app.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/display_scale.h"

namespace {

// Holds the records that the global store points into. A test fills them through Page or Rows,
// which lay the page out, and then reads listGeometry or moves selectedIndex. The globals outlive
// each test, so SetUp and TearDown put back the ones the layout and selection rest on.
class ListGeometryTest : public ::testing::Test {
protected:
    std::vector<ShortcutItem> records;

    void SetUp() override {
        displayScale = 1;
        screenLayout.listAreaHeight = 200;
        selectedIndex = -1;
    }
    void TearDown() override {
        // The store borrows the vector's memory, which goes away with the fixture, so the pointer
        // is dropped before then.
        itemStore.records = nullptr;
        itemStore.count = 0;
        selectedIndex = -1;
        displayScale = 1;
    }
    // One record per kind; groups all 0 unless given.
    void Page(const std::vector<LONG>& kinds, const std::vector<LONG>& groups = {}) {
        records.assign(kinds.size(), ShortcutItem{});
        for (size_t i = 0; i < kinds.size(); i++) {
            records[i].tag = 1;
            records[i].kind = kinds[i];
            records[i].group = i < groups.size() ? groups[i] : 0;
        }
        itemStore.records = records.empty() ? nullptr : records.data();
        itemStore.count = static_cast<LONG>(records.size());
        itemStore.capacity = itemStore.count;
        // Comes last because the layout is worked out from the store, displayScale and
        // listAreaHeight as they stand now. A test that changes one of them has to do so before
        // calling Page or Rows.
        LayoutPage();
    }
    void Rows(size_t n) { Page(std::vector<LONG>(n, 1)); }
};

TEST_F(ListGeometryTest, TenRowsAtBothScales) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        displayScale = scale;
        screenLayout.listAreaHeight = 200 * scale;
        Rows(10);
        // The loop runs one past the last row: entry 10 is the bottom of row 9, so a row's bottom
        // edge can be read as the next entry.
        for (LONG i = 0; i <= 10; i++) {
            EXPECT_EQ(listGeometry.rowOffsets[i], 36 * i * scale) << i;
        }
        EXPECT_EQ(listGeometry.contentHeight, 360 * scale);
        EXPECT_EQ(listGeometry.averageRowHeight, 36 * scale);
        // Content less list area: 360 - 200 = 160 at scale 1, and 720 - 400 = 320 at scale 2.
        EXPECT_EQ(listGeometry.maxScroll, 160 * scale);
        for (LONG offset : listGeometry.letterOffsets) {
            ASSERT_EQ(offset, 0);
        }
    }
}

TEST_F(ListGeometryTest, ShortAndEmptyPages) {
    Rows(3);
    // Three rows take 108 of the 200 pixels, so the limit stops at 0 instead of going to -92.
    EXPECT_EQ(listGeometry.maxScroll, 0);
    Page({});
    EXPECT_EQ(listGeometry.contentHeight, 0);
    EXPECT_EQ(listGeometry.maxScroll, 0);
    // With no rows to average, the height falls back to that of one plain row.
    EXPECT_EQ(listGeometry.averageRowHeight, 36);
    // Row 0 is returned even though the page has no rows, so this result alone does not prove that
    // a row exists.
    EXPECT_EQ(RowAtOffset(100), 0);
    for (LONG offset : listGeometry.letterOffsets) {
        ASSERT_EQ(offset, -1);
    }
}

TEST_F(ListGeometryTest, RowAtOffset) {
    Rows(10);
    struct Case {
        LONG offset;
        LONG row;
    } cases[] = {{-50, 0}, {0, 0}, {35, 0}, {36, 1}, {200, 5}, {359, 9}, {360, 9}, {5000, 9}};
    // A row owns its top pixel but not its bottom one: 35 is still row 0 and 36 is row 1. Offset
    // 200 lies in row 5, which spans 180 to 215. Offsets outside the content are held to the first
    // or last row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(RowAtOffset(c.offset), c.row);
    }
}

// The offsets array grows with the page: far beyond the 1835 entries a fixed array would hold.
TEST_F(ListGeometryTest, PageOfThreeThousandRows) {
    Rows(3000);
    // One entry more than the rows, for the end of the last one.
    ASSERT_GE(listGeometry.rowCapacity, 3001);
    EXPECT_EQ(listGeometry.rowOffsets[3000], 3000 * 36);
    EXPECT_EQ(listGeometry.maxScroll, 3000 * 36 - 200);
    EXPECT_EQ(RowAtOffset(2999 * 36 + 5), 2999);
    EXPECT_EQ(RowAtOffset(1835 * 36), 1835);
    Rows(5);
    EXPECT_EQ(listGeometry.rowCount, 5);
    // Offset 1000 was row 27 on the long page. With five rows ending at 180 it must give the last
    // row, so entries left from the earlier layout may not count.
    EXPECT_EQ(RowAtOffset(1000), 4);
}

TEST_F(ListGeometryTest, SelectNextSkipsUnselectableRows) {
    Page({1, 1, 1, 2, 2, 1});
    // Nothing is selected yet, so the search begins at the given row 3 and passes rows 3 and 4,
    // whose kind 2 cannot be selected.
    EXPECT_EQ(SelectNext(3, false), 5);
    EXPECT_EQ(SelectNext(3, false), 5);  // on the last item, and it is selectable: stays
    EXPECT_EQ(GetSelection(), 5);
    ClearSelection();
    EXPECT_EQ(GetSelection(), -1);
}

TEST_F(ListGeometryTest, SelectPreviousFindsNothing) {
    Page({2, 2, 1, 1});
    selectedIndex = 2;
    // The search starts from the selected row 2, not from the argument. Rows 1 and 0 are both
    // unselectable, so the selection is cleared rather than left on row 2.
    EXPECT_EQ(SelectPrevious(0, false), -1);
    EXPECT_EQ(selectedIndex, -1);
}

TEST_F(ListGeometryTest, GroupStepOnOneGroup) {
    struct Case {
        const char* name;
        std::vector<LONG> kinds;
        LONG selected;
        LONG start;
        bool next;
        LONG expected;
    } cases[] = {
        {"up goes to item 0", {1, 1, 1, 1}, 3, 3, false, 0},
        {"up clears when item 0 is not selectable", {2, 1, 1, 1}, 3, 3, false, -1},
        {"down from a selection clears", {1, 1, 1, 1}, 1, 0, true, -1},
        {"down on a one-item page keeps item 0", {1}, 0, 0, true, 0},
        {"down without selection from row 0", {1, 1, 1}, -1, 0, true, 0},
        {"down without selection from row 1", {1, 1, 1}, -1, 1, true, -1},
        {"down without selection, item 0 unselectable", {2, 1, 1}, -1, 0, true, -1},
    };
    // The start row matters only without a selection. With a single group, its one start is item
    // 0: a step up lands there if it can be selected, while a step down reaches it only when the
    // search begins on it. The one-item page differs because a selectable last item keeps its
    // selection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page(c.kinds);
        selectedIndex = c.selected;
        LONG got = c.next ? SelectNext(c.start, true) : SelectPrevious(c.start, true);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(selectedIndex, c.expected);
    }
}

TEST_F(ListGeometryTest, GroupStepJumpsBetweenGroupStarts) {
    Page({1, 1, 1, 1, 1, 1}, {0, 0, 7, 7, 9, 9});
    selectedIndex = 0;
    // The groups start at rows 0, 2 and 4. Each step goes on from the selection the previous call
    // left, and going up from row 0 stays there.
    EXPECT_EQ(SelectNext(0, true), 2);
    EXPECT_EQ(SelectNext(0, true), 4);
    EXPECT_EQ(SelectPrevious(0, true), 2);
    EXPECT_EQ(SelectPrevious(0, true), 0);
    EXPECT_EQ(SelectPrevious(0, true), 0);
}

TEST_F(ListGeometryTest, KindRuns) {
    Page({0, 0, 1, 1, 1, 2});
    struct Case {
        LONG index;
        bool starts;
        LONG length;
    } cases[] = {{0, true, 2}, {1, false, 1}, {2, true, 3}, {3, false, 2}, {5, true, 1}};
    // The length is counted from the given row to the end of its run, not over the whole run: row
    // 2 gives 3, but row 3, in the same run, gives 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(StartsKindRun(c.index), c.starts);
        EXPECT_EQ(KindRunLength(c.index), c.length);
    }
    EXPECT_FALSE(IsSelectable(0));
    EXPECT_TRUE(IsSelectable(2));
    // Index 6 is one past the last row. Indexes outside the page are answered with false, as -1
    // for no selection is.
    EXPECT_FALSE(IsSelectable(6));
    EXPECT_FALSE(IsSelectable(-1));
}

TEST_F(ListGeometryTest, LetterCountFollowsTheAlphabet) {
    std::u16string longAlphabet(200, u'A');
    struct Case {
        const WCHAR* alphabet;
        LONG letters;
    } cases[] = {{TEXT("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 26}, {TEXT(""), 0}, {longAlphabet.c_str(), 127}};
    AppSettings settings = {};
    // Set before Rows, because the layout takes the letters from the current settings. The
    // 200-letter alphabet shows the count being capped at 127.
    appSettings = &settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        settings.alphabet = c.alphabet;
        Rows(4);
        EXPECT_EQ(listGeometry.letterCount, c.letters);
    }
    // The settings are a local of this test, so the global pointer must not outlive them.
    appSettings = nullptr;
}

// The figures of a 20-row page that the down and up keys rest on: the rows they select and the
// offsets they scroll to.
TEST_F(ListGeometryTest, TwentyRowsOfThirtySix) {
    Rows(20);
    selectedIndex = 5;
    // Row 5 is selected, so the step goes to row 6 and the start row has no say. Its top edge, 6 *
    // 36 = 216, is the offset that puts it at the top of the list.
    LONG down = SelectNext(RowAtOffset(0), false);
    ASSERT_EQ(down, 6);
    EXPECT_EQ(listGeometry.rowOffsets[6], 216);
    EXPECT_EQ(listGeometry.contentHeight - screenLayout.listAreaHeight, 520);
    // The offset 216 + 200 = 416 falls in row 11, the row at the bottom edge, but the selection on
    // row 6 takes precedence and leads to row 5.
    LONG up = SelectPrevious(RowAtOffset(216 + screenLayout.listAreaHeight), false);
    ASSERT_EQ(up, 5);
    EXPECT_EQ(listGeometry.rowOffsets[5], 180);
    // Scrolling so that row 5 ends at the bottom edge: its bottom is 216, less the list area of
    // 200, gives 16.
    EXPECT_EQ(listGeometry.rowOffsets[6] - screenLayout.listAreaHeight, 16);
}

// With the IndexLetters option each letter leads to its first row: names compared upper-cased by
// their first unit as the page is sorted, never before the letter ahead, at most maxScroll, and
// letters past the last row lead to the end. Rows of 36 in a list area of 72.
TEST_F(ListGeometryTest, IndexLettersLeadToTheirFirstRows) {
    // Two rows fit, so a page of four rows has a limit of 4 * 36 - 72 = 72. In the first case D's
    // row starts at 108 and is held to 72.
    screenLayout.listAreaHeight = 72;
    struct Case {
        const char* what;
        std::vector<const char16_t*> names;
        const WCHAR* alphabet;
        std::vector<LONG> offsets;  // of the alphabet's letters, in order
    } cases[] = {
        {"one row a letter, the last ones at the end", {u"Alpha", u"Bravo", u"Charlie", u"Delta"}, TEXT("ABCD"),
         {0, 36, 72, 72}},
        {"a letter without rows leads to the next row", {u"Alpha", u"Delta", u"Echo", u"Foxtrot"}, TEXT("ABCD"),
         {0, 36, 36, 36}},
        {"letters after the last row lead to the end",
         {u"Alpha", u"Bravo", u"Charlie", u"Delta", u"Echo", u"Foxtrot", u"Golf", u"Hotel"}, TEXT("ADXYZ"),
         {0, 108, 216, 216, 216}},
        {"case does not count", {u"alpha", u"bravo", u"charlie"}, TEXT("abc"), {0, 36, 36}},
        {"an empty name sorts first", {u"", u"Bravo", u"Charlie"}, TEXT("AB"), {36, 36}},
        // A cache file written elsewhere need not be sorted: never before the letter ahead.
        {"unsorted rows", {u"Charlie", u"Alpha", u"Bravo", u"Delta"}, TEXT("ABCD"), {0, 0, 0, 72}},
        {"an accented capital is a unit of its own", {u"Apple", u"Zebra", u"Zulu", u"\u00C9cran"}, TEXT("AEZ\u00C9"),
         {0, 36, 36, 72}},
    };
    AppSettings settings = {};
    appSettings = &settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.alphabet = c.alphabet;
        records.assign(c.names.size(), ShortcutItem{});
        for (size_t i = 0; i < c.names.size(); i++) {
            records[i].kind = 1;
            CopyText(records[i].name, c.names[i]);
        }
        itemStore.records = records.data();
        itemStore.count = static_cast<LONG>(records.size());
        for (BYTE option : {0, 1}) {
            SCOPED_TRACE(option ? "on" : "off");
            indexLetters = option;
            // The letter offsets are worked out during layout, so the option takes effect only
            // when the page is laid out again. With it off, each letter gets 0.
            LayoutPage();
            ASSERT_EQ(listGeometry.letterCount, static_cast<LONG>(c.offsets.size()));
            for (size_t p = 0; p < c.offsets.size(); p++) {
                EXPECT_EQ(listGeometry.letterOffsets[p], option ? c.offsets[p] : 0) << "letter " << p;
            }
        }
    }
    // An empty page and a language without an alphabet keep their values.
    indexLetters = 1;
    settings.alphabet = TEXT("ABC");
    Rows(0);
    for (LONG offset : listGeometry.letterOffsets) ASSERT_EQ(offset, -1);
    settings.alphabet = TEXT("");
    Rows(10);
    EXPECT_EQ(listGeometry.letterCount, 0);
    for (LONG offset : listGeometry.letterOffsets) ASSERT_EQ(offset, 0);
    // TearDown leaves this option and appSettings alone, so both are put back here for the tests
    // that follow.
    indexLetters = 0;
    appSettings = nullptr;
}

}  // namespace
