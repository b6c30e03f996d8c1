// The record layout of the cache files, the category table, and the folder scan with its sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "launcher_harness.h"
#include "tests/support/temp_device.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/file_name_list.h"

namespace {

// Checks the catalogue from the bytes of one record up to a whole folder scan: record offsets, the
// category table, title copying, the name sort by itself, and then the scan that delivers sorted
// records. ScanStartMenuFolder hands over its results through a callback, here CollectItem, which
// appends to the shared vector scanned. That vector therefore has to be cleared before each scan,
// or records of an earlier one would be counted again.
TEST(ShortcutItemTest, HasTheDeviceLayout) {
    EXPECT_EQ(sizeof(ShortcutItem), 660u);
    EXPECT_EQ(offsetof(ShortcutItem, tag), 0u);
    EXPECT_EQ(offsetof(ShortcutItem, kind), 4u);
    // The offsets leave no gaps: 64 two-byte units of name run from 8 to 136, 260 units of target
    // from 136 to 656, and four bytes of group end the record at 660.
    EXPECT_EQ(offsetof(ShortcutItem, name), 8u);
    EXPECT_EQ(offsetof(ShortcutItem, target), 136u);
    EXPECT_EQ(offsetof(ShortcutItem, group), 656u);
    // Little-endian, UTF-16 code units: the bytes a device writes.
    ShortcutItem item = MakeItem("Ab", "\\x");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&item);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[8], 'A');
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[10], 'b');
    EXPECT_EQ(bytes[136], '\\');
}

TEST(CategoryTableTest, EveryRowIsFilled) {
    const WCHAR* files[CATEGORY_COUNT] = {u"sOffice.dat", u"sMedia.dat", u"sApps.dat", u"sConn.dat", u"sSys.dat"};
    for (int c = 0; c < CATEGORY_COUNT; ++c) {
        SCOPED_TRACE(c);
        const CategoryDescriptor& row = categoryTable[c];
        // Narrowing both sides compares the text rather than the pointers.
        EXPECT_EQ(Narrow(row.cacheFileName), Narrow(files[c]));
        EXPECT_EQ(row.parentCategory, -1);
        // Only the low byte counts as the flag; the upper bits may hold anything.
        EXPECT_NE(row.hasTabBar & 0xFF, 0);
        EXPECT_NE(row.loadItems, nullptr);
        EXPECT_EQ(row.getTitle, CopyItemName);
        EXPECT_EQ(row.getSectionKey, nullptr);
        EXPECT_NE(row.activate, nullptr);
        EXPECT_EQ(row.add, IgnoreAdd);
    }
    EXPECT_EQ(IgnoreAdd(), 0);
}

TEST(CopyItemNameTest, EndsAnUnterminatedNameAtItsField) {
    ShortcutItem item = {};
    // Followed by a full target, so reading on past the name would pick up 'T's.
    for (WCHAR& c : item.name) c = 'N';
    for (WCHAR& c : item.target) c = 'T';
    WCHAR title[100];
    // The buffer has room for 100 units, so the copy must stop because the 64-unit field ends, not
    // because the buffer is full.
    EXPECT_EQ(CopyItemName(&item, title, 100, nullptr), 0);
    EXPECT_EQ(Narrow(title), std::string(64, 'N'));
    WCHAR shortTitle[64];
    // Here the buffer is the limit: 64 units hold 63 characters and the terminator.
    CopyItemName(&item, shortTitle, 64, nullptr);
    EXPECT_EQ(Narrow(shortTitle), std::string(63, 'N'));
}

// The sort against a one-line reference: every list of up to seven names over a three-letter
// alphabet of mixed case, so duplicates and the gaps 4 and 1 occur; the order is by upper case.
TEST(FileNameListTest, SortsLikeTheReferenceForEverySmallList) {
    const WCHAR letters[] = {'b', 'A', 'c'};
    for (int length = 0; length <= 7; ++length) {
        int combinations = 1;
        // Gives 3 to the power of length: 1 for the empty list, which is tested too, and 2187 for
        // seven names.
        for (int i = 0; i < length; ++i) combinations *= 3;
        for (int code = 0; code < combinations; ++code) {
            FileNameList list = {};
            std::vector<std::u16string> expected;
            // Reads code as a base-3 number, lowest digit first, each digit picking a letter. With
            // length 3, code 5 gives the digits 2, 1, 0 and so the names c, A, b.
            for (int i = 0, rest = code; i < length; ++i, rest /= 3) {
                WCHAR name[2] = {letters[rest % 3], 0};
                ASSERT_TRUE(AppendFileName(&list, name));
                expected.push_back(name);
            }
            // std::sort may reorder equal keys, but here names with equal keys are identical, so
            // there is just one correct result.
            std::sort(expected.begin(), expected.end(),
                      [](const std::u16string& a, const std::u16string& b) { return towupper(a[0]) < towupper(b[0]); });
            SortFileNameList(&list);
            std::vector<std::u16string> got;
            // Copies each name into a string of its own, so the comparison doesn't depend on the
            // list's storage.
            for (int i = 0; i < length; ++i) got.push_back(FileNameAt(&list, i));
            ASSERT_EQ(got, expected) << "length " << length << " code " << code;
            FreeFileNameList(&list);
        }
    }
}

struct ScanCase {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> names;    // expected, in order
    std::vector<std::string> targets;  // file names the targets end in, same order
};

std::vector<ShortcutItem> scanned;
// Stores a copy, so the checks don't rely on the record outliving the callback.
void CollectItem(const ShortcutItem* item) { scanned.push_back(*item); }

TEST(ScanStartMenuFolderTest, SortsSkipsAndCuts) {
    // Longer than the 59 characters kept and than the 64-unit name field, so the name must be cut
    // while the target still leads to the real file.
    const std::string longName(70, 'L');
    const std::vector<ScanCase> cases = {
        {"sorted by upper-cased key, space before dot, icon skipped",
         {"Word.lnk", "Word Mobile.lnk", "excel.lnk", "Icon.LNK"},
         {"excel", "Word Mobile", "Word"},
         {"excel.lnk", "Word Mobile.lnk", "Word.lnk"}},
        {"icon in any case", {"ICON.lnk", "icon.lnk", "Notes.lnk"}, {"Notes"}, {"Notes.lnk"}},
        {"a 70-character name keeps 59 characters, its target the whole name",
         {longName + ".lnk"},
         {std::string(59, 'L')},
         {longName + ".lnk"}},
        {"a file named .lnk", {".lnk"}, {""}, {".lnk"}},
        {"other types ignored", {"Tool.exe", "readme.txt", "Tool.lnk"}, {"Tool"}, {"Tool.lnk"}},
        {"an empty folder", {}, {}, {}},
    };
    for (const ScanCase& row : cases) {
        SCOPED_TRACE(row.what);
        // A new device for each row keeps one row's shortcuts out of the next row's folder.
        TempDevice device;
        std::string folder = CategoryFolder("Office Mobile");
        for (const std::string& file : row.files) WriteShortcut(folder, file);
        scanned.clear();
        EXPECT_EQ(ScanStartMenuFolder(u"Office Mobile", CollectItem), 0);
        // Stops here on a wrong count, since the loop below indexes the expected lists by the
        // position in scanned.
        ASSERT_EQ(scanned.size(), row.names.size());
        for (size_t i = 0; i < scanned.size(); ++i) {
            EXPECT_EQ(ItemName(scanned[i]), row.names[i]);
            EXPECT_EQ(scanned[i].tag, 1);
            EXPECT_EQ(scanned[i].kind, 1);
            EXPECT_EQ(scanned[i].group, 0);
            std::string target = ItemTarget(scanned[i]);
            // Checks the target twice: mapped to the host it must be the very file written above,
            // and its own text must end in the full file name, extension included.
            EXPECT_EQ(HostPath(scanned[i].target), folder + "/" + row.targets[i]) << target;
            EXPECT_EQ(target.substr(target.size() - row.targets[i].size()), row.targets[i]);
        }
    }
}

TEST(ScanStartMenuFolderTest, AMissingFolderGivesNoRecords) {
    TempDevice device;
    scanned.clear();
    // A missing folder returns 0 just as a successful scan does, so a caller sees the difference
    // only in that no record arrives.
    EXPECT_EQ(ScanStartMenuFolder(u"No Such Folder", CollectItem), 0);
    EXPECT_TRUE(scanned.empty());
}

}  // namespace
