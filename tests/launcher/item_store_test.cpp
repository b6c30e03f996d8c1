// Pages from cache files and from scans: what the store holds and what the files hold after.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher_harness.h"
#include "tests/support/temp_device.h"
#include "shared/settings/settings_store.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/list_geometry.h"

namespace {

// Refers to the shared table entry itself. Tests that need a different loader or cache name change
// a copy, so the table stays as it is for the others.
const CategoryDescriptor& Applications() { return categoryTable[CATEGORY_APPLICATIONS]; }

class ItemStoreTest : public ::testing::Test {
protected:
    TempDevice device;
    std::string folder;
    std::string cache;

    // The store and the selection are globals, so they are reset before each test. CategoryFolder
    // and CacheFile create folders only; the cache file does not exist until a test or a load
    // writes it.
    void SetUp() override {
        ResetLauncherRecords();
        folder = CategoryFolder("Applications");
        cache = CacheFile(u"sApps.dat");
    }
    // With useCache TRUE an existing cache file is read, and the descriptor's loader runs only
    // when there is none. FALSE runs the loader even if the file exists.
    LONG Load(BOOL useCache, const CategoryDescriptor& descriptor = Applications()) {
        return LoadPage(nullptr, &descriptor, DefaultSettings(), useCache);
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const ShortcutItem& item : StoreRecords()) names.push_back(ItemName(item));
        return names;
    }
};

TEST_F(ItemStoreTest, UsesTheWholeRecordsOfACacheFile) {
    // A record is 660 bytes, so two take 1320. With 659 more the file has 1979 bytes, one short of
    // a third record, and the tail must be ignored.
    struct Row {
        const char* what;
        std::string tail;
    } rows[] = {{"exact", ""}, {"one byte more", "x"}, {"659 bytes more", std::string(659, 'y')}};
    std::vector<ShortcutItem> records = {MakeItem("Alpha", "\\a.lnk"), MakeItem("Beta", "\\b.lnk")};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteHostFile(cache, RecordBytes(records) + row.tail);
        EXPECT_EQ(Load(TRUE), 0);
        EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta"}));
        EXPECT_EQ(selectedIndex, -1);
    }
}

TEST_F(ItemStoreTest, AnEmptyCacheFileIsAnEmptyPage) {
    // This shortcut would appear if the folder were scanned. A count of 0 shows that an existing
    // file is used even when it holds no records.
    WriteShortcut(folder, "Unseen.lnk");
    WriteHostFile(cache, "");
    EXPECT_EQ(Load(TRUE), 0);
    EXPECT_EQ(itemStore.count, 0);
}

TEST_F(ItemStoreTest, AMissingCacheIsScannedWrittenAndThenUsed) {
    WriteShortcut(folder, "Calc.lnk");
    WriteShortcut(folder, "Notes.lnk");
    ASSERT_FALSE(FileExists(cache));
    EXPECT_EQ(Load(TRUE), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Calc", "Notes"}));
    // The file is the store's records byte for byte, with nothing before or after them.
    EXPECT_EQ(ReadHostFile(cache), RecordBytes(StoreRecords()));

    // The cache stands until a refresh rescans the folder.
    WriteShortcut(folder, "Alarm.lnk");
    EXPECT_EQ(Load(TRUE), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Calc", "Notes"}));
    EXPECT_EQ(Load(FALSE), 0);
    // Alarm was written last but comes first: the page is expected in name order, not in order of
    // creation.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alarm", "Calc", "Notes"}));
    EXPECT_EQ(ReadHostFile(cache).size(), 3 * 660u);

    // A deleted cache file is rebuilt at the next opening.
    std::filesystem::remove(cache);
    WriteShortcut(folder, "Zoo.lnk");
    EXPECT_EQ(Load(TRUE), 0);
    EXPECT_EQ(Names().back(), "Zoo");
    EXPECT_TRUE(FileExists(cache));
}

TEST_F(ItemStoreTest, AnUnterminatedRecordIsReadWithinItsFields) {
    ShortcutItem record = {};
    record.tag = 1;
    record.kind = 1;
    // Both fields are filled to their last character, leaving no terminator. A reader that looked
    // for one would run on into the following fields and the next record.
    for (WCHAR& c : record.name) c = 'N';
    for (WCHAR& c : record.target) c = 'T';
    WriteHostFile(cache, RecordBytes({record, MakeItem("Next", "\\n.lnk")}));
    EXPECT_EQ(Load(TRUE), 0);
    ASSERT_EQ(itemStore.count, 2);
    EXPECT_EQ(ItemName(itemStore.records[0]), std::string(64, 'N'));
    EXPECT_EQ(ItemTarget(itemStore.records[0]), std::string(260, 'T'));
    WCHAR title[64];
    Applications().getTitle(&itemStore.records[0], title, 64, DefaultSettings());
    // The buffer holds 64 characters, so the title is cut to 63 and a terminator.
    EXPECT_EQ(Narrow(title), std::string(63, 'N'));
    // Opening it hands the shell a terminated copy of the field: no crash, the page stays.
    ShortcutItem item;
    SelectItem(0, &item);
    LONG category = CATEGORY_APPLICATIONS;
    EXPECT_EQ(Applications().activate(&item, 0.5f, &category, DefaultSettings()), 0);
    EXPECT_EQ(category, CATEGORY_APPLICATIONS);
}

TEST_F(ItemStoreTest, ACacheThatCannotBeCreatedKeepsThePreviousPage) {
    WriteShortcut(folder, "Calc.lnk");
    ASSERT_EQ(Load(TRUE), 0);
    // A folder where the System cache file would go: creating the file fails, twice.
    std::string systemCache = CacheFile(u"sSys.dat");
    // A directory with the cache file's name makes creating that file fail.
    std::filesystem::create_directories(systemCache);
    WriteShortcut(CategoryFolder("System Tools"), "Settings.lnk");
    EXPECT_LT(Load(FALSE, categoryTable[CATEGORY_SYSTEM]), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Calc"}));
}

// A loader that writes one record and then fails.
int failingRuns = 0;
LONG WriteOneAndFail(const ShortcutItem*, ItemSink sink, const AppSettings*) {
    ShortcutItem item = MakeItem("Half", "\\h.lnk");
    sink(&item);
    // The first run returns -5 and the second -6, so the result tells which attempt it came from.
    return -5 - failingRuns++;
}

TEST_F(ItemStoreTest, AFailingLoaderIsRunTwiceAndThePreviousPageStays) {
    WriteShortcut(folder, "Calc.lnk");
    ASSERT_EQ(Load(TRUE), 0);
    CategoryDescriptor failing = Applications();
    // No file of this name exists, so the loader runs although Load is called with TRUE.
    failing.cacheFileName = u"sFail.dat";
    failing.loadItems = WriteOneAndFail;
    failingRuns = 0;
    // The second attempt's result is the one returned.
    EXPECT_EQ(Load(TRUE, failing), -6);
    EXPECT_EQ(failingRuns, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Calc"}));
    // Two runs wrote one record each, yet the file holds one: the second attempt starts the file
    // afresh. The file stays behind after the failure.
    EXPECT_EQ(ReadHostFile(CacheFile(u"sFail.dat")), RecordBytes({MakeItem("Half", "\\h.lnk")}));
}

TEST_F(ItemStoreTest, ATitleNamingNoFolderGivesAnEmptyPageAndAnEmptyCache) {
    WriteShortcut(folder, "Calc.lnk");
    ASSERT_EQ(Load(TRUE), 0);
    AppSettings renamed = *DefaultSettings();
    // The title is also the name of the folder that is scanned, so changing it in this copy leads
    // to a folder that does not exist.
    renamed.applicationsTitle = u"Nowhere";
    // FALSE is needed because the first load left a cache with Calc in it. The refresh succeeds
    // and cuts that file from 660 bytes to 0.
    EXPECT_EQ(LoadPage(nullptr, &Applications(), &renamed, FALSE), 0);
    EXPECT_EQ(itemStore.count, 0);
    EXPECT_TRUE(FileExists(cache));
    EXPECT_EQ(ReadHostFile(cache).size(), 0u);
}

// A loader that writes two records and then takes the file away, as another program might.
std::string vanishingCache;
LONG WriteTwoAndVanish(const ShortcutItem*, ItemSink sink, const AppSettings*) {
    ShortcutItem item = MakeItem("Gone", "\\g.lnk");
    sink(&item);
    sink(&item);
    std::filesystem::remove(vanishingCache);
    // The loader reports success, so the E_FAIL the test expects must come from reading the file
    // back.
    return 0;
}

TEST_F(ItemStoreTest, ACacheJustWrittenThatCannotBeReadGivesAnEmptyPage) {
    WriteShortcut(folder, "Calc.lnk");
    ASSERT_EQ(Load(TRUE), 0);
    CategoryDescriptor vanishing = Applications();
    vanishing.cacheFileName = u"sVanish.dat";
    vanishing.loadItems = WriteTwoAndVanish;
    vanishingCache = CacheFile(u"sVanish.dat");
    EXPECT_EQ(Load(TRUE, vanishing), E_FAIL);
    // Unlike a failing loader, this case does not keep the previous page: Calc is gone as well.
    EXPECT_EQ(itemStore.count, 0);
}

LONG MakeHundred(const ShortcutItem*, ItemSink sink, const AppSettings*) {
    for (int i = 0; i < 100; ++i) {
        ShortcutItem item = MakeItem("Row " + std::to_string(i), "\\r.lnk");
        item.tag = i;
        sink(&item);
    }
    // A result that is not negative counts as success and is handed on unchanged by LoadPage.
    return 7;
}

TEST_F(ItemStoreTest, APageInMemoryHoldsMoreThan32Records) {
    CategoryDescriptor inMemory = Applications();
    // Without a cache file name the records are collected in memory and no file is involved.
    inMemory.cacheFileName = nullptr;
    inMemory.loadItems = MakeHundred;
    EXPECT_EQ(Load(TRUE, inMemory), 7);
    ASSERT_EQ(itemStore.count, 100);
    for (LONG i = 0; i < 100; ++i) {
        ASSERT_EQ(itemStore.records[i].tag, i);
        ASSERT_EQ(ItemName(itemStore.records[i]), "Row " + std::to_string(i));
    }
}

TEST_F(ItemStoreTest, SelectingCopiesTheWholeRecord) {
    WriteHostFile(cache, RecordBytes({MakeItem("One", "\\1.lnk"), MakeItem("Two", "\\2.lnk")}));
    ASSERT_EQ(Load(TRUE), 0);
    ShortcutItem item;
    SelectItem(1, &item);
    EXPECT_EQ(selectedIndex, 1);
    // Comparing raw bytes covers the whole record, including what lies behind the ends of the
    // texts.
    EXPECT_EQ(RecordBytes({item}), RecordBytes({itemStore.records[1]}));
    ShortcutItem again;
    // Reads the record at selectedIndex, so it depends on the SelectItem call above.
    CopySelectedItem(&again);
    EXPECT_EQ(RecordBytes({again}), RecordBytes({item}));
}

}  // namespace
