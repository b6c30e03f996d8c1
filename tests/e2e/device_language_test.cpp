// The category folders follow the device's language: tarvel-device and the launcher as separate
// processes, a German user's walk from English and back, the first language from the locale, and
// pages scanned afresh wherever the tool changed a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host/internal/utf.h"
#include "support/process_run.h"
#include "support/temp_device.h"

namespace {

namespace fs = std::filesystem;

const std::string PROGRAMS = "Windows/Start Menu/Programs/";
const std::string PROGRAM_FOLDER = "Program Files/Tarvel/";
const std::string SETTINGS_KEY = "HKCU\\Software\\Morvane\\Tarvel";

struct Category {
    const char* option;
    const char* cache;
    const char* english;
    const char* german;
};
const Category CATEGORIES[] = {
    {"-office", "sOffice.dat", "Office Mobile", "Büro"},
    {"-multimedia", "sMedia.dat", "Multimedia", "Multimedia"},
    {"-applications", "sApps.dat", "Applications", "Programme"},
    {"-connections", "sConn.dat", "Connections", "Verbindungen"},
    {"-system", "sSys.dat", "System Tools", "Systemprogramme"},
};

// A user's locale that none of our language files serves, so that only what a test sets counts.
const std::vector<std::string> NEUTRAL_LOCALE = {"LC_ALL=", "LC_MESSAGES=", "LANG=C"};

int LayOut(const TempDevice& device, const std::vector<std::string>& arguments = {},
           const std::vector<std::string>& environment = NEUTRAL_LOCALE) {
    std::vector<std::string> all{device.root()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ToolRun run = RunTool(device, "tarvel-device", all, environment);
    EXPECT_EQ("", run.err);
    return run.code;
}

// The host's one application, an office program, imported into the device; the host keeps it
// for the rest of the test, as every later run and launcher sees it.
void ImportOfficeApp(const TempDevice& device, const std::string& name) {
    WriteHostFile(device.parent() + "/xdg/applications/" + name + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\nCategories=Office;\n");
    setenv("XDG_DATA_DIRS", (device.parent() + "/xdg").c_str(), 1);
    setenv("XDG_DATA_HOME", (device.parent() + "/home").c_str(), 1);
    ASSERT_EQ(0, LayOut(device, {"--import-desktop"}));
}

void SetLanguage(const TempDevice& device, const std::string& language) {
    ASSERT_EQ(0, RunTool(device, "tarvel-reg", {"add", SETTINGS_KEY, "/v", "Language", "/t", "REG_SZ", "/d", language, "/f"})
                     .code);
}

// A page as the launcher shows it: started on the category, its records read from the cache
// file it then has. Each row: "name -> target".
std::vector<std::string> Page(const TempDevice& device, const Category& category) {
    std::string script = WriteScript(device, "page.txt", "wait 400\nquit\n");
    EXPECT_EQ(0, RunProgram({device.Path(PROGRAM_FOLDER + "Tarvel.exe"), category.option},
                            DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script})));
    std::string cache = ReadHostFile(device.Path(PROGRAM_FOLDER + category.cache));
    std::vector<std::string> rows;
    for (size_t at = 0; at + 660 <= cache.size(); at += 660) {
        auto text = [&](size_t offset, size_t units) {
            std::u16string field(units, u'\0');
            std::memcpy(field.data(), cache.data() + at + offset, units * 2);
            return HostToUtf8(field.substr(0, field.find(u'\0')).c_str());
        };
        rows.push_back(text(8, 64) + " -> " + text(136, 260));
    }
    return rows;
}

// Every file under the Start menu's folders, by path, with its content.
std::map<std::string, std::string> StartMenuFiles(const TempDevice& device) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(device.Path(PROGRAMS)))
        if (entry.is_regular_file() && entry.path().extension() == ".lnk")
            files[fs::relative(entry.path(), device.Path(PROGRAMS)).string()] = ReadHostFile(entry.path().string());
    return files;
}

// The names of a map's files, without their folders.
std::multiset<std::string> Contents(const std::map<std::string, std::string>& files) {
    std::multiset<std::string> contents;
    for (const auto& [path, content] : files) contents.insert(fs::path(path).filename().string() + "=" + content);
    return contents;
}

std::string Expected(const std::string& row, const std::string& from, const std::string& to) {
    std::string ce = "\\Windows\\Start Menu\\Programs\\";
    std::string out = row;
    size_t at = out.find(ce + from + "\\");
    if (at != std::string::npos) out.replace(at + ce.size(), from.size(), to);
    return out;
}

TEST(DeviceLanguage, AGermanUserWalksFromEnglishAndBackWithEveryShortcut) {
    TempDevice device;
    ASSERT_EQ(0, LayOut(device));
    // A shortcut of the user's own in every category, and an edited sample.
    for (const Category& category : CATEGORIES)
        device.WriteFile(PROGRAMS + category.english + "/My " + category.cache + ".lnk",
                         std::string("13#\"\\Windows\\my.exe\" ") + category.option);
    device.WriteFile(PROGRAMS + "Applications/Games.lnk", "edited by the user");
    std::map<const Category*, std::vector<std::string>> english;
    for (const Category& category : CATEGORIES) english[&category] = Page(device, category);
    std::map<std::string, std::string> before = StartMenuFiles(device);

    // Chosen in the settings program; the next start lays the folders out under its titles.
    SetLanguage(device, "deutsch");
    ASSERT_EQ(0, LayOut(device));
    for (const Category& category : CATEGORIES) {
        SCOPED_TRACE(category.german);
        EXPECT_TRUE(fs::is_directory(device.Path(PROGRAMS + category.german)));
        // A renamed folder is scanned afresh; one whose title stays keeps its page.
        bool renamed = std::string(category.english) != category.german;
        EXPECT_NE(renamed, fs::exists(device.Path(PROGRAMS + category.english)));
        EXPECT_NE(renamed, fs::exists(device.Path(PROGRAM_FOLDER + category.cache)));
    }
    for (const Category& category : CATEGORIES) {
        SCOPED_TRACE(category.german);
        std::vector<std::string> expected;
        for (const std::string& row : english[&category]) expected.push_back(Expected(row, category.english, category.german));
        EXPECT_EQ(expected, Page(device, category));
    }
    EXPECT_EQ(Contents(before), Contents(StartMenuFiles(device)));  // nothing lost, doubled or changed
    EXPECT_EQ("edited by the user", device.ReadFile(PROGRAMS + "Programme/Games.lnk"));

    // An application imported now goes under the German title, and its page shows it at once.
    ImportOfficeApp(device, "Writer");
    EXPECT_TRUE(fs::exists(device.Path(PROGRAMS + "Büro/Writer.lnk")));
    EXPECT_FALSE(fs::exists(device.Path(PROGRAMS + "Office Mobile")));
    std::vector<std::string> office = Page(device, CATEGORIES[0]);
    EXPECT_EQ(english[&CATEGORIES[0]].size() + 1, office.size());
    EXPECT_NE(office.end(), std::find(office.begin(), office.end(),
                                      "Writer -> \\Windows\\Start Menu\\Programs\\Büro\\Writer.lnk"));

    // Meanwhile something made an English folder again, with a shortcut of the same name but
    // another content: back in English, neither copy is overwritten and the German one is kept.
    device.WriteFile(PROGRAMS + "Office Mobile/Notes.lnk", "another Notes");
    std::string germanNotes = device.ReadFile(PROGRAMS + "Büro/Notes.lnk");
    before = StartMenuFiles(device);
    SetLanguage(device, "english");
    ToolRun back = RunTool(device, "tarvel-device", {device.root()}, NEUTRAL_LOCALE);
    ASSERT_EQ(0, back.code);
    EXPECT_NE(std::string::npos, back.err.find("kept")) << back.err;
    EXPECT_EQ(Contents(before), Contents(StartMenuFiles(device)));
    EXPECT_EQ("another Notes", device.ReadFile(PROGRAMS + "Office Mobile/Notes.lnk"));
    EXPECT_EQ(germanNotes, device.ReadFile(PROGRAMS + "Büro/Notes.lnk"));
    EXPECT_EQ(std::vector<std::string>{"Notes.lnk"}, [&] {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(device.Path(PROGRAMS + "Büro")))
            left.push_back(entry.path().filename().string());
        return left;
    }());
    for (const Category& category : CATEGORIES) {
        SCOPED_TRACE(category.english);
        std::vector<std::string> page = Page(device, category);
        std::vector<std::string> expected = english[&category];
        if (&category == &CATEGORIES[0]) expected = office;
        for (std::string& row : expected) row = Expected(row, category.german, category.english);
        std::sort(expected.begin(), expected.end());
        std::sort(page.begin(), page.end());
        EXPECT_EQ(expected, page);
    }
}

// The shortcuts' file names in a folder of the Start menu.
std::set<std::string> FolderNames(const TempDevice& device, const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(device.Path(PROGRAMS + folder))) names.insert(entry.path().filename().string());
    return names;
}

TEST(DeviceLanguage, TitlesThatChangePlacesKeepEachCategoryApart) {
    TempDevice device;
    ASSERT_EQ(0, LayOut(device));
    // A language of the user's own: Office takes Multimedia's title, which becomes another, and
    // Applications and Connections swap theirs.
    device.WriteFile(PROGRAM_FOLDER + "mine.lng",
                     "office=Multimedia\r\nmultimedia=Media\r\napplications=Connections\r\nconnections=Applications\r\n");
    std::map<std::string, std::set<std::string>> english;
    for (const Category& category : CATEGORIES) english[category.english] = FolderNames(device, category.english);
    SetLanguage(device, "mine");
    ASSERT_EQ(0, LayOut(device));
    EXPECT_EQ(english["Office Mobile"], FolderNames(device, "Multimedia"));
    EXPECT_EQ(english["Multimedia"], FolderNames(device, "Media"));
    EXPECT_EQ(english["Applications"], FolderNames(device, "Connections"));
    EXPECT_EQ(english["Connections"], FolderNames(device, "Applications"));
    EXPECT_EQ(english["System Tools"], FolderNames(device, "System Tools"));
    EXPECT_FALSE(fs::exists(device.Path(PROGRAMS + "Office Mobile")));
    SetLanguage(device, "english");
    ASSERT_EQ(0, LayOut(device));
    for (const Category& category : CATEGORIES) EXPECT_EQ(english[category.english], FolderNames(device, category.english));
    // The folders, their titles' record and the imported record.
    EXPECT_EQ(7, std::distance(fs::directory_iterator(device.Path(PROGRAMS)), fs::directory_iterator()));
}

TEST(DeviceLanguage, ANewDeviceSpeaksTheUsersLocaleWhenALanguageFileServesIt) {
    struct Case {
        std::vector<std::string> locale;
        const char* language;  // the Language value written: english where no file serves the locale
        const char* office;
        const char* said;  // on standard error at the first layout
    };
    const Case cases[] = {
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8"}, "deutsch", "Büro", ""},
        {{"LC_ALL=fr_CA.UTF-8", "LC_MESSAGES=de_DE.UTF-8", "LANG=de_DE.UTF-8"}, "français", "Bureautique", ""},
        {{"LC_ALL=", "LC_MESSAGES=de_AT@euro", "LANG=fr_FR.UTF-8"}, "deutsch", "Büro", ""},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=fr_SN.UTF-8"}, "français", "Bureautique", ""},  // another country's French
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=ja_JP.UTF-8"}, "english", "Office Mobile",
         "tarvel-device: no language file serves the locale ja_JP; the device speaks English\n"},
        {{"LC_ALL=pt_BR", "LC_MESSAGES=", "LANG="}, "english", "Office Mobile",
         "tarvel-device: no language file serves the locale pt_BR; the device speaks English\n"},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"}, "english", "Office Mobile", ""},
        {{"LC_ALL=en_GB.UTF-8", "LC_MESSAGES=", "LANG=de_DE.UTF-8"}, "english", "Office Mobile", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale[0] + " " + c.locale[1] + " " + c.locale[2]);
        TempDevice device;
        ToolRun first = RunTool(device, "tarvel-device", {device.root()}, c.locale);
        ASSERT_EQ(0, first.code);
        EXPECT_EQ(c.said, first.err);
        std::string language = RegQueryText(device, SETTINGS_KEY, "Language");
        EXPECT_EQ(c.language, language);
        EXPECT_TRUE(fs::exists(device.Path(PROGRAMS + c.office + "/Notes.lnk")));
        // Once: a later layout before the launcher's first start says nothing.
        ASSERT_EQ(0, LayOut(device, {}, c.locale));
    }
    // A device that has its language keeps it, whatever the locale of a later start.
    TempDevice device;
    ASSERT_EQ(0, LayOut(device));
    SetLanguage(device, "english");
    ASSERT_EQ(0, LayOut(device, {}, {"LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8"}));
    EXPECT_EQ("english", RegQueryText(device, SETTINGS_KEY, "Language"));
    EXPECT_TRUE(fs::exists(device.Path(PROGRAMS + "Office Mobile/Notes.lnk")));
}

// Text as UTF-16 after its byte-order mark, in the byte order asked for.
std::string Utf16File(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

TEST(DeviceLanguage, LanguageFilesInTheEncodingsEditorsSaveNameTheFoldersAndThePages) {
    const std::u16string russian = u"office=\u041e\u0444\u0438\u0441\r\nsystem=\u0421\u0438\u0441\u0442\u0435\u043c\u0430\r\n"
                                   u"locales=ru_RU\r\n";
    struct Case {
        const char* what;
        std::string file;
        const char* office;
        const char* system;
    };
    const Case cases[] = {
        {"UTF-8 without a mark", HostToUtf8(russian.c_str()), "Офис", "Система"},
        {"UTF-16, little end first", Utf16File(russian, false), "Офис", "Система"},
        {"UTF-16, big end first", Utf16File(russian, true), "Офис", "Система"},
        {"Windows-1252 with accents", "office=Ofim\xE1tica\r\nsystem=Herramientas del sistema\r\nlocales=ru_RU\r\n",
         "Ofimática", "Herramientas del sistema"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDevice device;
        ASSERT_EQ(0, LayOut(device));
        device.WriteFile(PROGRAM_FOLDER + "mine.lng", c.file);
        SetLanguage(device, "mine");
        ASSERT_EQ(0, LayOut(device));
        EXPECT_FALSE(fs::exists(device.Path(PROGRAMS + "Office Mobile")));
        // The launcher takes the same titles: its pages are the folders the tool named.
        for (auto [category, title] : {std::pair{&CATEGORIES[0], c.office}, std::pair{&CATEGORIES[4], c.system}}) {
            EXPECT_TRUE(fs::exists(device.Path(PROGRAMS + title)));
            std::vector<std::string> page = Page(device, *category);
            EXPECT_FALSE(page.empty()) << title;
            for (const std::string& row : page)
                EXPECT_NE(std::string::npos, row.find(std::string("\\Programs\\") + title + "\\")) << row;
        }
        // A new device in the file's locale chooses it, whatever its encoding.
        TempDevice fresh;
        fresh.WriteFile(PROGRAM_FOLDER + "mine.lng", c.file);
        ASSERT_EQ(0, LayOut(fresh, {}, {"LC_ALL=", "LC_MESSAGES=", "LANG=ru_RU.UTF-8"}));
        EXPECT_EQ("mine", RegQueryText(fresh, SETTINGS_KEY, "Language"));
        EXPECT_TRUE(fs::is_directory(fresh.Path(PROGRAMS + c.office)));
    }
}

TEST(DeviceLanguage, AnyTitleGivesAPageOfItsShortcuts) {
    TempDevice device;
    ASSERT_EQ(0, LayOut(device));
    device.WriteFile(PROGRAM_FOLDER + "mine.lng", "office=Audio/Video: 1?\r\nsystem=con\r\n");
    SetLanguage(device, "mine");
    ASSERT_EQ(0, LayOut(device));
    const std::string office = "Audio\xEF\xBC\x8FVideo\xEF\xBC\x9A 1\xEF\xBC\x9F";
    EXPECT_TRUE(fs::is_directory(device.Path(PROGRAMS + office)));
    EXPECT_FALSE(fs::exists(device.Path(PROGRAMS + "Office Mobile")));
    // A reserved name keeps the English folder.
    EXPECT_TRUE(fs::is_directory(device.Path(PROGRAMS + "System Tools")));
    for (auto [category, folder] : {std::pair{&CATEGORIES[0], office}, std::pair{&CATEGORIES[4], std::string("System Tools")}}) {
        std::vector<std::string> page = Page(device, *category);
        EXPECT_FALSE(page.empty()) << folder;
        for (const std::string& row : page) {
            std::string prefix = std::string("\\Windows\\Start Menu\\Programs\\") + folder + "\\";
            size_t at = row.find(" -> ");
            ASSERT_NE(std::string::npos, at);
            std::string target = row.substr(at + 4);
            ASSERT_EQ(0u, target.find(prefix)) << row;
            std::string file = target.substr(1);
            std::replace(file.begin(), file.end(), '\\', '/');
            EXPECT_TRUE(fs::is_regular_file(device.Path(file))) << row;
        }
    }
}

TEST(DeviceLanguage, SamplesComeOnceAndEveryFolderTheToolChangesIsScannedAfresh) {
    TempDevice device;
    ASSERT_EQ(0, LayOut(device));
    const Category& office = CATEGORIES[0];
    std::vector<std::string> first = Page(device, office);
    ASSERT_TRUE(fs::exists(device.Path(PROGRAM_FOLDER + office.cache)));

    // A sample the user deleted stays deleted; the page is as the user left it.
    fs::remove(device.Path(PROGRAMS + "Office Mobile/Tasks.lnk"));
    ASSERT_EQ(0, LayOut(device));
    EXPECT_FALSE(fs::exists(device.Path(PROGRAMS + "Office Mobile/Tasks.lnk")));

    // An import that adds a shortcut: the page shows it without a tap on its tab.
    ImportOfficeApp(device, "Sheet");
    std::vector<std::string> imported = Page(device, office);
    EXPECT_EQ(first.size(), imported.size());  // one deleted, one added
    EXPECT_NE(imported.end(), std::find(imported.begin(), imported.end(),
                                        "Sheet -> \\Windows\\Start Menu\\Programs\\Office Mobile\\Sheet.lnk"));

    // A device laid out before the tool kept its record gets its samples once more when it asks
    // for them, on pages scanned again; the folders the tool did not touch keep their caches.
    std::vector<std::string> media = Page(device, CATEGORIES[1]);
    fs::remove(device.Path(PROGRAMS + "tarvel-folders.txt"));
    ASSERT_EQ(0, LayOut(device, {"--samples"}));
    EXPECT_EQ(first.size() + 1, Page(device, office).size());
    EXPECT_TRUE(fs::exists(device.Path(PROGRAM_FOLDER + CATEGORIES[1].cache)));
    EXPECT_EQ(media, Page(device, CATEGORIES[1]));
}

}  // namespace
