// The settings store on the real host registry and files, one temporary device per case.
#include <gtest/gtest.h>

#include <memory>

#include "shared/settings/settings_store.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

// The order matters: FirstStartWritesAllSixDefaults pairs this list by index with its expected
// texts, so index 3, FullScreen, goes with "1".
const WCHAR* const OPTION_NAMES[] = {TEXT("ExitOnMinimize"), TEXT("ExitOnAction"), TEXT("FastGraphics"),
                                      TEXT("FullScreen"), TEXT("Skin"), TEXT("Language")};

// Creates the settings key if it is not there yet, so a test can set an option before its first
// load. A failed ASSERT returns from this helper only; the calling test is marked as failed but
// runs on.
void SetOption(const WCHAR* name, const std::u16string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, APP_SETTINGS_KEY, 0, nullptr, 0, 0, nullptr, &key, nullptr));
    // The size is in bytes and includes the terminator: "10" is 3 units, so 6 bytes.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                            static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))));
    RegCloseKey(key);
}

// The stored text, or "<missing>".
std::u16string Option(const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, APP_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<missing>";
    // Zero-filled, so a text stored without its terminator still ends here if it is shorter than
    // the buffer. The longest text the tests store, 300 characters, takes 602 bytes.
    std::vector<BYTE> data(4096);
    DWORD cb = static_cast<DWORD>(data.size());
    // cb goes in as the room in the buffer. A value of more than 4096 bytes fails the query and so
    // also reads as "<missing>".
    LONG status = RegQueryValueExW(key, name, nullptr, nullptr, data.data(), &cb);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return u"<missing>";
    return std::u16string(reinterpret_cast<const char16_t*>(data.data()));
}

std::u16string ProgramFolder() {
    WCHAR folder[MAX_PATH];
    // Asks the program's own path function instead of spelling the folder out, so the expectations
    // follow it. Callers append a file name directly, which relies on the closing backslash.
    MakeProgramPath(folder, TEXT(""), nullptr);
    return folder;
}

std::string ProgramFolderOnDevice(const TempDevice& device) {
    std::u16string folder = ProgramFolder();  // "\Program Files\Tarvel\"
    std::string relative;
    // Starts at 1 to drop the leading backslash, which makes the path relative to the device's
    // root: "Program Files/Tarvel/". The narrowing to char keeps ASCII folder names only.
    for (size_t i = 1; i < folder.size(); ++i) relative.push_back(folder[i] == u'\\' ? '/' : static_cast<char>(folder[i]));
    return relative;
}

// Every call fills a new AppSettings from the registry and the language file as they are now, so a
// test changes an option first and then calls this to see the effect.
std::unique_ptr<AppSettings> Load() {
    auto settings = std::make_unique<AppSettings>();
    LoadAppSettings(settings.get());
    return settings;
}

TEST(SettingsStore, FirstStartWritesAllSixDefaults) {
    TempDevice device;
    auto settings = Load();
    EXPECT_EQ(1, settings->fullScreen);
    EXPECT_EQ(0, settings->exitOnMinimize);
    EXPECT_EQ(0, settings->exitOnAction);
    EXPECT_EQ(0, settings->fastGraphics);
    // The registry keeps the short name "default", while the loaded setting holds the full path
    // made from it.
    EXPECT_EQ(ProgramFolder() + u"default.png", std::u16string(settings->skinPath));
    const std::u16string expected[] = {u"0", u"0", u"0", u"1", u"default", u"english"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], Option(OPTION_NAMES[i]));
    }
    // No language file: every string is its default.
    EXPECT_EQ(u"", std::u16string(settings->alphabet));
    EXPECT_EQ(u"Office Mobile", std::u16string(settings->officeTitle));
    EXPECT_EQ(u"System Tools", std::u16string(settings->systemTitle));
}

// Only the first character decides: "10" is on, while " 1" begins with a space and is off. Two
// flags are checked because their defaults differ: FullScreen is on and ExitOnAction off when
// nothing is stored, so a value wrongly taken as absent would show in one of them.
TEST(SettingsStore, AFlagIsOnWhenItsValueBeginsWithTheDigitOne) {
    struct Row {
        std::u16string value;
        BYTE on;
    } rows[] = {{u"1", 1}, {u"10", 1}, {u"0", 0}, {u"", 0}, {u"yes", 0}, {u" 1", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value.begin(), row.value.end()));
        // A new device for each row, so that the options of one row do not reach the next.
        TempDevice device;
        SetOption(TEXT("FullScreen"), row.value);
        SetOption(TEXT("ExitOnAction"), row.value);
        auto settings = Load();
        EXPECT_EQ(row.on, settings->fullScreen);
        EXPECT_EQ(row.on, settings->exitOnAction);
        EXPECT_EQ(row.value, Option(TEXT("FullScreen")));  // present values are left alone
    }
}

// A deleted option is treated like one that was never set: the load gives the default and also
// stores it again.
TEST(SettingsStore, DeletedFullScreenIsWrittenBackOn) {
    TempDevice device;
    SetOption(TEXT("FullScreen"), u"0");
    // This load must see the stored 0. Without it, the 1 after the deletion could come from a load
    // that ignores the registry.
    EXPECT_EQ(0, Load()->fullScreen);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, APP_SETTINGS_KEY, 0, 0, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, TEXT("FullScreen")));
    RegCloseKey(key);
    EXPECT_EQ(1, Load()->fullScreen);
    EXPECT_EQ(u"1", Option(TEXT("FullScreen")));
}

// A value that begins with a backslash is taken as a full path; a bare name gets the program
// folder in front and ".png" behind. The limit is 260 units with the terminator: a backslash and
// 258 letters make 259 characters and just fit, while 260 characters do not. A value that is too
// long is not cut but replaced by the default skin.
TEST(SettingsStore, SkinValueFollowsThePathRule) {
    struct Row {
        const char* what;
        std::u16string value;
        std::u16string skinPath;  // a leading "*" stands for the program folder
        // What the registry holds after the load. A value that fits stays as it was written, so
        // "blue" is not expanded there; one that does not fit is overwritten with "default".
        std::u16string storedAfter;
    } rows[] = {
        {"full path", u"\\Storage Card\\Skins\\blue.png", u"\\Storage Card\\Skins\\blue.png", u"\\Storage Card\\Skins\\blue.png"},
        {"bare name", u"blue", u"*blue.png", u"blue"},
        {"300 characters do not fit", std::u16string(300, u'x'), u"*default.png", u"default"},
        {"259 characters fit", u"\\" + std::u16string(258, u'y'), u"\\" + std::u16string(258, u'y'), u"\\" + std::u16string(258, u'y')},
        {"260 characters need 261 with the terminator", std::u16string(260, u'z'), u"*default.png", u"default"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDevice device;
        SetOption(TEXT("Skin"), row.value);
        auto settings = Load();
        // "*blue.png" becomes the program folder followed by "blue.png"; a path without the star
        // is compared as it stands.
        std::u16string expected = row.skinPath[0] == u'*' ? ProgramFolder() + row.skinPath.substr(1) : row.skinPath;
        EXPECT_EQ(expected, std::u16string(settings->skinPath));
        EXPECT_EQ(row.storedAfter, Option(TEXT("Skin")));
    }
}

// `count` UTF-16 units, low byte first, of one ASCII letter.
std::string Units(size_t count, char letter) {
    std::string units;
    // The braces make a string of two characters, the letter and a NUL. With parentheses the
    // letter would be taken as a count of NULs.
    for (size_t i = 0; i < count; ++i) units += std::string{letter, '\0'};
    return units;
}

// A key is looked for as plain text, and its value runs from the next equals sign to the next CR
// or LF, spaces included. That explains the odd rows: in "office=system menu", "system" is first
// found inside the value, but the next equals sign is the one on the system line, so the result is
// still right. An "office" line without an equals sign borrows "Medien" from the line below.
TEST(SettingsStore, LanguageFileRules) {
    const char16_t* const D = nullptr;  // the built-in default
    // Only the first 2048 bytes count. A byte-order mark settles the encoding; without one, the
    // text is UTF-8 if its bytes form valid UTF-8, otherwise ANSI. The two rows at the limit tell
    // a cut letter from a stray byte: 2032 + 1 + 13 bytes leave room for two of the last letter's
    // three bytes, and the text still counts as UTF-8, whereas 2039 + 1 + 7 bytes put the lone
    // accent at byte 2048, where the file ends, and it is ANSI.
    struct Row {
        const char* what;
        // Rows with NUL bytes pass an explicit length, since a string built from a plain literal
        // stops at the first NUL. It must match the bytes exactly: 10 + 1 + 10 = 21 for the NUL
        // row, and 2 for the mark + 14 + 4 + 4 = 24 for the UTF-16 rows.
        std::string file;
        // The order must match both defaults and got below, which are read with the same index.
        const char16_t* expected[6];  // alphabet, office, multimedia, applications, connections, system
    } rows[] = {
        {"two translated lines", "office=Buero\r\nsystem=Werkzeuge\r\n", {D, u"Buero", D, D, D, u"Werkzeuge"}},
        {"spaces around the equals sign", "connections = Netz \r\n", {D, D, D, D, u" Netz ", D}},
        {"a key inside an earlier value", "office=system menu\r\nsystem=Werkzeuge\r\n", {D, u"system menu", D, D, D, u"Werkzeuge"}},
        {"no equals sign on the key's line", "office\r\nmultimedia=Medien\r\n", {D, u"Medien", u"Medien", D, D, D}},
        {"no equals sign after the key at all", "alphabet=AB\r\nsystem\r\n", {u"AB", D, D, D, D, D}},
        {"keys are case-sensitive", "Office=X\r\nOFFICE=Y\r\n", {D, D, D, D, D, D}},
        {"a NUL byte ends the text", std::string("office=A\r\n\0system=B\r\n", 21), {D, u"A", D, D, D, D}},
        {"CR alone and LF alone end lines", "office=A\rmultimedia=B\nsystem=C", {D, u"A", u"B", D, D, u"C"}},
        {"an empty value", "alphabet=\r\noffice=O\r\n", {u"", u"O", D, D, D, D}},
        {"ANSI code page", "office=B\xFCro\r\n", {D, u"B\u00fcro", D, D, D, D}},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBFoffice=B\xC3\xBCro\r\n", {D, u"B\u00fcro", D, D, D, D}},
        {"UTF-8 without a mark", "office=B\xC3\xBCro\r\nsystem=\xD0\x9E\xD1\x84\xD0\xB8\xD1\x81\r\n",
         {D, u"B\u00fcro", D, D, D, u"\u041e\u0444\u0438\u0441"}},
        {"UTF-8 cut inside a letter at 2048 bytes", std::string(2032, '#') + "\nsystem=B\xC3\xBCro\n" + "\xE6\x97\xA5",
         {D, D, D, D, D, u"B\u00fcro"}},
        {"ANSI text whose one accent is its 2048th byte", std::string(2039, '#') + "\nsystem=\xE9",
         {D, D, D, D, D, u"\u00e9"}},
        {"ANSI bytes that happen to form one UTF-8 letter among others that do not",
         "office=\xC3\xA9t\xE9\r\n", {D, u"\u00c3\u00a9t\u00e9", D, D, D, D}},
        {"UTF-16, little end first", std::string("\xFF\xFEo\0f\0f\0i\0c\0e\0=\0\x1E\x04\x44\x04\r\0\n\0", 24),
         {D, u"\u041e\u0444", D, D, D, D}},
        {"UTF-16, big end first", std::string("\xFE\xFF\0o\0f\0f\0i\0c\0e\0=\x04\x1E\x04\x44\0\r\0\n", 24),
         {D, u"\u041e\u0444", D, D, D, D}},
        {"UTF-16 beyond 2048 bytes", "\xFF\xFE" + Units(1023, '#') + Units(1, 'o') + "f\0f\0i\0c\0e\0=\0X\0",
         {D, D, D, D, D, D}},
        {"a key wholly beyond 2048 bytes", std::string(2048, '#') + "office=Gone", {D, D, D, D, D, D}},
        {"empty file", "", {D, D, D, D, D, D}},
    };
    const char16_t* const defaults[6] = {u"", u"Office Mobile", u"Multimedia", u"Applications", u"Connections", u"System Tools"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDevice device;
        // No Language option is set, so the load falls back to "english" and reads this file.
        device.WriteFile(ProgramFolderOnDevice(device) + "english.lng", row.file);
        auto settings = Load();
        const WCHAR* got[6] = {settings->alphabet, settings->officeTitle, settings->multimediaTitle,
                               settings->applicationsTitle, settings->connectionsTitle, settings->systemTitle};
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(std::u16string(row.expected[i] != nullptr ? row.expected[i] : defaults[i]), std::u16string(got[i]));
        }
    }
}

// Language follows the same rule as Skin, with ".lng" as the ending: a path with a leading
// backslash is used as it is, and "francais" becomes francais.lng in the program folder. Both
// files lie on one device, so the differing titles show which one was read.
TEST(SettingsStore, LanguageValueFollowsThePathRule) {
    TempDevice device;
    device.WriteFile("Storage Card/deutsch.lng", "office=Buero\r\n");
    device.WriteFile(ProgramFolderOnDevice(device) + "francais.lng", "office=Bureau\r\n");
    SetOption(TEXT("Language"), u"\\Storage Card\\deutsch.lng");
    EXPECT_EQ(u"Buero", std::u16string(Load()->officeTitle));
    SetOption(TEXT("Language"), u"francais");
    EXPECT_EQ(u"Bureau", std::u16string(Load()->officeTitle));
}

TEST(SettingsStore, ShippedLanguageFilesGiveAllSixStrings) {
    // The file name is a narrow string for the host's file system and the language a UTF-16
    // registry value. In the French row both hold a c with cedilla, so the load must also find a
    // file whose name is not plain ASCII.
    struct Row {
        const char* file;
        const char16_t* language;
        const char16_t* office;
        const char16_t* system;
    } rows[] = {{"english.lng", u"english", u"Office Mobile", u"System Tools"},
                {"deutsch.lng", u"deutsch", u"B\u00fcro", u"Systemprogramme"},
                {"fran\u00e7ais.lng", u"fran\u00e7ais", u"Bureautique", u"Outils syst\u00e8me"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        TempDevice device;
        std::FILE* in = std::fopen((std::string(TARVEL_SOURCE_DIR) + "/assets/" + row.file).c_str(), "rb");
        ASSERT_NE(nullptr, in);
        std::string bytes(4096, 0);
        // Cut to what was read, so that the searches below and the copy on the device see no
        // padding zeros.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
        // The locales the file serves are on its last line, which holds none of the keys: they
        // are found anywhere in the text.
        size_t last = bytes.rfind("\nlocales=");
        ASSERT_NE(std::string::npos, last);
        size_t end = bytes.find('\n', last + 1);
        // Nothing may follow the locales line but its own newline at the end of the file.
        EXPECT_TRUE(end == std::string::npos || end == bytes.size() - 1);
        for (const char* key : {"alphabet", "office", "multimedia", "applications", "connections", "system"})
            EXPECT_EQ(std::string::npos, bytes.find(key, last)) << key;
        device.WriteFile(ProgramFolderOnDevice(device) + row.file, bytes);
        SetOption(TEXT("Language"), row.language);
        auto settings = Load();
        // The three files share one alphabet, so it is not part of the rows.
        EXPECT_EQ(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", std::u16string(settings->alphabet));
        EXPECT_EQ(std::u16string(row.office), std::u16string(settings->officeTitle));
        EXPECT_EQ(std::u16string(row.system), std::u16string(settings->systemTitle));
    }
}

// A null default makes the read a pure query: neither the key nor the value is created. With a
// default, the same absent value is stored as well as returned.
TEST(SettingsStore, ReadRegistryStringWithoutDefaultCreatesNothing) {
    TempDevice device;
    // Filled beforehand, so the check shows that a failed read overwrites the buffer instead of
    // leaving the old text.
    WCHAR buffer[32] = TEXT("junk");
    ReadRegistryString(buffer, 32, TEXT("Software\\Nobody"), TEXT("v"), nullptr);
    EXPECT_EQ(u"", std::u16string(buffer));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Nobody"), 0, 0, &key));

    // A missing value in an existing key: written back once a default is given.
    SetOption(TEXT("Other"), u"x");
    ReadRegistryString(buffer, 32, APP_SETTINGS_KEY, TEXT("Missing"), nullptr);
    EXPECT_EQ(u"", std::u16string(buffer));
    EXPECT_EQ(u"<missing>", Option(TEXT("Missing")));
    ReadRegistryString(buffer, 32, APP_SETTINGS_KEY, TEXT("Missing"), TEXT("dflt"));
    EXPECT_EQ(u"dflt", std::u16string(buffer));
    EXPECT_EQ(u"dflt", Option(TEXT("Missing")));
}

TEST(SettingsStore, StoredTextWithoutTerminatorIsTerminatedInTheBuffer) {
    TempDevice device;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, APP_SETTINGS_KEY, 0, nullptr, 0, 0, nullptr, &key, nullptr));
    const WCHAR four[] = TEXT("abcd");
    // 8 bytes are the four letters alone; sizeof(four) would be 10 and include the terminator.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, TEXT("Bare"), 0, REG_SZ, reinterpret_cast<const BYTE*>(four), 8));
    RegCloseKey(key);
    // No element is zero, so a terminator found afterwards was put there by the read. The last of
    // the four places goes to it, which leaves "abc".
    WCHAR buffer[4] = {'x', 'x', 'x', 'x'};
    ReadRegistryString(buffer, 4, APP_SETTINGS_KEY, TEXT("Bare"), nullptr);
    EXPECT_EQ(u"abc", std::u16string(buffer));
    // Left uninitialised: with room for the whole text, the terminator after "abcd" still has to
    // come from the read.
    WCHAR wide[8];
    ReadRegistryString(wide, 8, APP_SETTINGS_KEY, TEXT("Bare"), nullptr);
    EXPECT_EQ(u"abcd", std::u16string(wide));
}

TEST(SettingsStore, WriteRegistryStringStoresTheTerminator) {
    TempDevice device;
    // The text comes before the value's name here, whereas ReadRegistryString takes the name first
    // and then the default.
    WriteRegistryString(TEXT("Software\\Morvane\\New"), TEXT("abc"), TEXT("v"));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\New"), 0, 0, &key));
    DWORD type = 0, cb = 0;
    // With no data buffer the query returns just the type and the size in bytes.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, TEXT("v"), nullptr, &type, nullptr, &cb));
    RegCloseKey(key);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // Three letters and the terminator, at 2 bytes each.
    EXPECT_EQ(8u, cb);
}

}  // namespace

// Characters a file name may not hold become look-alikes: a slash, 0x2F, turns into the full-width
// 0xFF0F, and a tab, 0x09, into the control picture 0x2409. Dots and spaces at the end are
// dropped. If nothing is left, the name is a reserved device name in either case, with or without
// an extension, or it is too long, the category's default title is used. "COM10" and "Console"
// only resemble device names and are kept.
TEST(SettingsStore, EveryTitleNamesAFolder) {
    struct Case {
        const char16_t* title;
        int category;
        const char16_t* folder;
    };
    // Named variables, because the rows keep bare pointers into these two strings, which must live
    // as long as the table.
    const std::u16string longest(CATEGORY_FOLDER_LIMIT, u'x');
    const std::u16string tooLong(CATEGORY_FOLDER_LIMIT + 1, u'x');
    const Case cases[] = {
        {u"Büro", 0, u"Büro"},
        {u"Audio/Video", 1, u"Audio\uFF0FVideo"},
        {u"<a>:\"b\"\\c|d?e*", 2, u"\uFF1Ca\uFF1E\uFF1A\uFF02b\uFF02\uFF3Cc\uFF5Cd\uFF1Fe\uFF0A"},
        {u"Tab\there", 3, u"Tab\u2409here"},
        {u"Tools. . ", 4, u"Tools"},
        {u"...", 4, u"System Tools"},
        {u"", 2, u"Applications"},
        {u"   ", 0, u"Office Mobile"},
        {u"nul", 1, u"Multimedia"},
        {u"Com1.txt", 3, u"Connections"},
        {u"LPT9 ", 4, u"System Tools"},
        {u"COM10", 4, u"COM10"},
        {u"Console", 0, u"Console"},
        {longest.c_str(), 2, longest.c_str()},
        {tooLong.c_str(), 2, u"Applications"},
    };
    for (const Case& c : cases) {
        // The row number comes from the element's address, so the loop has to take c by reference;
        // a copy would not lie in the array.
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        // One more than the limit, for the terminator; the row with the longest title fills it
        // completely.
        WCHAR folder[CATEGORY_FOLDER_LIMIT + 1];
        CategoryFolderName(folder, c.title, c.category);
        EXPECT_EQ(std::u16string(c.folder), std::u16string(folder));
        // The rule is its own fixed point: a record of folder names reads back as it was written.
        WCHAR again[CATEGORY_FOLDER_LIMIT + 1];
        CategoryFolderName(again, folder, c.category);
        EXPECT_EQ(std::u16string(folder), std::u16string(again));
    }
}
