// The registry calls on real hive files in a temporary device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>

#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "support/process_run.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

// Exercises the registry calls against real hive files, checking both what a call returns and what
// the file on disk then holds. A test starts with a temporary device, then works in one of two
// directions: it writes through the calls and reads the text file back, or it puts a file in place
// and queries it through the calls. The path built here from the root joins the two sides. Devices
// are declared before the keys opened on them, so handles close while their device still exists.
// Files set aside as unreadable are found by their name prefix and counted.
std::string HivePath(HKEY root) { return HostHiveFolder() + "/" + HostHiveFileName(root); }

// As another process (or a person) would: a whole new file put in place by rename.
void ReplaceHostFile(const std::string& path, const std::string& content) {
    // The result is ignored because the folder may already exist. It has to be made here for tests
    // that place a hive before any registry call has written one.
    mkdir(HostHiveFolder().c_str(), 0700);
    std::string temporary = path + ".other";
    // The stream is an unnamed temporary, so it is flushed and closed at the end of this
    // statement. The rename below therefore moves a complete file.
    std::ofstream(temporary, std::ios::binary) << content;
    // Renaming within one folder swaps the file in a single step and gives the path another inode.
    // A failed assertion returns from this helper alone, and the calling test runs on.
    ASSERT_EQ(0, rename(temporary.c_str(), path.c_str()));
}

// A folder that cannot be opened gives an empty list, the same as a folder without matches. The
// names come in directory order, which is unspecified, so callers use the count, or the one name
// when there is just one.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Owns one handle and closes it at the end of the scope, also when an ASSERT leaves the test
// early. It must not be copied, since both copies would close the same handle.
struct Key {
    HKEY handle = nullptr;
    ~Key() {
        if (handle != nullptr) RegCloseKey(handle);
    }
};

LONG SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
    // The size is in bytes and takes in the terminator: "Morvane" has 7 characters, so (7 + 1) * 2
    // = 16 bytes are stored.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR)));
}

LONG SetNumber(HKEY key, const WCHAR* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Opens the key afresh on each call, so it sees the hive as a new caller would. Failures come back
// as marker texts that can be compared like values: any failed open gives "<no key>", any failed
// query "<no value>". The type is not looked at, and the stored text must have its terminator,
// because the result is read up to the first NUL.
std::u16string QueryText(HKEY root, const WCHAR* subKey, const WCHAR* name) {
    Key key;
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key.handle) != ERROR_SUCCESS) return u"<no key>";
    WCHAR buffer[256];
    // In bytes, not characters: 256 units give 512. A text of up to 255 characters fits with its
    // terminator, and a longer one would come back as "<no value>".
    DWORD cb = sizeof buffer;
    DWORD type = 0;
    LONG status = RegQueryValueExW(key.handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &cb);
    if (status != ERROR_SUCCESS) return u"<no value>";
    return std::u16string(buffer);
}

TEST(Registry, CreateOpenAndDispositionWithCaseInsensitiveNames) {
    TempDevice device;
    Key created;
    DWORD disposition = 0;
    // One call makes the whole path, with Software and Morvane created on the way to Tarvel.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\Tarvel"), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &created.handle, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
    ASSERT_EQ(ERROR_SUCCESS, SetText(created.handle, TEXT("FullScreen"), TEXT("1")));

    Key again;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("SOFTWARE\\morvane\\TARVEL"), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &again.handle, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
    EXPECT_EQ(u"1", QueryText(HKEY_CURRENT_USER, TEXT("software\\MORVANE\\tarvel"), TEXT("fullscreen")));

    // A value written again under another case keeps the case it was first written with.
    ASSERT_EQ(ERROR_SUCCESS, SetText(again.handle, TEXT("FULLSCREEN"), TEXT("0")));
    WCHAR name[64];
    // On entry this counts characters, with room for the terminator, and not bytes.
    DWORD cchName = 64;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(again.handle, 0, name, &cchName, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(u"FullScreen", std::u16string(name));
    // The section line also keeps the case the key was created with, although it was opened again
    // as SOFTWARE\morvane\TARVEL. Outside a batch the file is up to date as soon as the call
    // returns.
    EXPECT_NE(std::string::npos, ReadHostFile(HivePath(HKEY_CURRENT_USER)).find("[HKEY_CURRENT_USER\\Software\\Morvane\\Tarvel]\n\"FullScreen\"=\"0\"\n"));

    // Case is folded beyond ASCII too: the value is written with a capital A umlaut and found with
    // the small one.
    ASSERT_EQ(ERROR_SUCCESS, SetText(again.handle, TEXT("\u00c4rger"), TEXT("beyond ASCII")));
    EXPECT_EQ(u"beyond ASCII", QueryText(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\Tarvel"), TEXT("\u00e4RGER")));

    Key same;
    // A null subkey opens the same key a second time. The handle has to be a different one,
    // because each Key closes its own.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(again.handle, nullptr, 0, KEY_READ, &same.handle));
    EXPECT_NE(again.handle, same.handle);
    Key missing;
    // A leading backslash is an error in the path itself and is told apart from a key that does
    // not exist.
    EXPECT_EQ(ERROR_BAD_PATHNAME, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("\\Software"), 0, KEY_READ, &missing.handle));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Nobody"), 0, KEY_READ, &missing.handle));
    // Failed opens have left the handle null, so the destructor has nothing to close.
    EXPECT_EQ(nullptr, missing.handle);
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyExW(reinterpret_cast<HKEY>(0x4321), TEXT("x"), 0, KEY_READ, &missing.handle));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(reinterpret_cast<HKEY>(0x4321)));
}

TEST(Registry, QueryFollowsTheSizeProtocol) {
    TempDevice device;
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key.handle, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("Current Operator Name"), TEXT("Morvane")));  // 8 units
    ASSERT_EQ(ERROR_SUCCESS, SetNumber(key.handle, TEXT("Signal Strength Raw"), 60));

    // One query per row: the byte count passed in, then the status and the byte count expected
    // back. Without data the buffer pointer is null, which asks for the size alone.
    struct Row {
        const char* what;
        const WCHAR* name;
        bool withData;
        DWORD offered;
        LONG status;
        // The full size of the value comes back on success and on ERROR_MORE_DATA alike: 14 bytes
        // offered for 16 give 16, and 3 offered for a number give 4. For a missing name the count
        // stays as it was passed, here 200.
        DWORD size;
    } rows[] = {
        {"size only", TEXT("Current Operator Name"), false, 0, ERROR_SUCCESS, 16},
        {"one unit short", TEXT("Current Operator Name"), true, 14, ERROR_MORE_DATA, 16},
        {"exact, terminator included", TEXT("Current Operator Name"), true, 16, ERROR_SUCCESS, 16},
        {"larger", TEXT("Current Operator Name"), true, 200, ERROR_SUCCESS, 16},
        {"dword", TEXT("SIGNAL STRENGTH RAW"), true, 4, ERROR_SUCCESS, 4},
        {"dword into 3 bytes", TEXT("Signal Strength Raw"), true, 3, ERROR_MORE_DATA, 4},
        {"missing", TEXT("Nothing"), true, 200, ERROR_FILE_NOT_FOUND, 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // As large as the largest count a row offers, so the call is not told of more room than
        // there is.
        BYTE buffer[200] = {};
        DWORD cb = row.offered;
        DWORD type = 0;
        EXPECT_EQ(row.status, RegQueryValueExW(key.handle, row.name, nullptr, &type, row.withData ? buffer : nullptr, &cb));
        EXPECT_EQ(row.size, cb);
    }
    DWORD number = 0, cb = sizeof number, type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key.handle, TEXT("Signal Strength Raw"), nullptr, &type,
                                              reinterpret_cast<BYTE*>(&number), &cb));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(60u, number);
}

TEST(Registry, DeleteValuesAndLeafKeysOnly) {
    TempDevice device;
    Key parent, child;
    // Creating A\B also creates A, which the next line opens. An access mask of 0 is enough here
    // for the writes and deletes that follow.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("A\\B"), 0, nullptr, 0, 0, nullptr, &child.handle, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("A"), 0, 0, &parent.handle));
    ASSERT_EQ(ERROR_SUCCESS, SetText(child.handle, TEXT("v"), TEXT("x")));

    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(child.handle, TEXT("w")));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(child.handle, TEXT("V")));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(child.handle, TEXT("v")));

    // A still holds B, and a key with subkeys is refused rather than deleted with all below it.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CURRENT_USER, TEXT("A")));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(parent.handle, TEXT("C")));
    // The key goes although a handle to it is still open. That handle then answers
    // ERROR_KEY_DELETED, and a write through it does not bring the key back.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(parent.handle, TEXT("b")));
    EXPECT_EQ(ERROR_KEY_DELETED, SetText(child.handle, TEXT("v"), TEXT("y")));
    // Now that B is gone A is a leaf, and the open parent handle does not stop its deletion.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, TEXT("A")));
    // An empty subkey means the key of the handle itself, here the root, which cannot be deleted.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CURRENT_USER, TEXT("")));
}

TEST(Registry, EnumeratesSubkeysByNameAndValuesInOrder) {
    TempDevice device;
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("E"), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
    // Created out of name order, so the sorted result below cannot come from the order of
    // creation.
    for (const WCHAR* sub : {TEXT("beta"), TEXT("Alpha"), TEXT("gamma")}) {
        Key k;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(key.handle, sub, 0, nullptr, 0, 0, nullptr, &k.handle, nullptr));
    }
    // Written in reverse alphabetical order, so that values listed as written differ from values
    // sorted by name.
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("zulu"), TEXT("1")));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("alpha"), TEXT("2")));

    std::vector<std::u16string> keys, values;
    WCHAR name[64];
    DWORD cch = 64;
    // The count is both input and output, so it is set back to 64 before each call. Without that
    // it would be 5 after "Alpha", just enough for "beta" with its terminator, then 4, and
    // "gamma", which needs 6, would end the loop too early.
    for (DWORD i = 0; (cch = 64, RegEnumKeyExW(key.handle, i, name, &cch, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS; ++i) {
        // On return the count leaves out the terminator, while on entry it had to include it.
        EXPECT_EQ(wcslen(name), cch);
        keys.push_back(name);
    }
    for (DWORD i = 0; (cch = 64, RegEnumValueW(key.handle, i, name, &cch, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS; ++i) {
        values.push_back(name);
    }
    EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}), keys);
    EXPECT_EQ((std::vector<std::u16string>{u"zulu", u"alpha"}), values);
    cch = 64;
    // Indexes run from 0 to 2 for three subkeys, so 3 is the first one past the end.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExW(key.handle, 3, name, &cch, nullptr, nullptr, nullptr, nullptr));
    cch = 5;  // "Alpha" needs 6 with its terminator
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(key.handle, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
    BYTE data[1];
    DWORD cb = sizeof data;
    cch = 64;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(key.handle, 0, name, &cch, nullptr, nullptr, data, &cb));
    // Value 0 is "zulu" with the text "1", which takes (1 + 1) * 2 = 4 bytes; the needed size is
    // reported even though the data did not fit.
    EXPECT_EQ(4u, cb);
}

TEST(Registry, HiveFileIsTheEditorsTextFormat) {
    TempDevice device;
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Kinds"), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
    // Quotes and backslashes must be escaped in the name as well as in the data. The last letter
    // is outside ASCII and shows up in the file as the two UTF-8 bytes c3 a9.
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("quote \"and\" \\"), TEXT("C:\\x \"y\" \u00e9")));
    // A null name addresses the key's default value, which the file writes as @ without quotes.
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, nullptr, TEXT("default")));
    ASSERT_EQ(ERROR_SUCCESS, SetNumber(key.handle, TEXT("Number"), 42));
    // Two strings in UTF-16, low byte first, each with its terminator, then the one that ends the
    // list: 10 bytes.
    const BYTE multi[] = {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle, TEXT("Multi"), 0, REG_MULTI_SZ, multi, sizeof multi));
    // Quoted text in the file stands for a string with its terminator. This one has none, so it is
    // written as hex(1), which keeps exactly these 4 bytes.
    const BYTE noTerminator[] = {'h', 0, 'i', 0};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle, TEXT("Bare"), 0, REG_SZ, noTerminator, sizeof noTerminator));
    // Long enough to need a second line: 22 bytes, 00 to 15 in hex, stand on the first and the
    // other 18 on the next, joined by a backslash.
    std::vector<BYTE> blob(40);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<BYTE>(i);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle, TEXT("Blob"), 0, REG_BINARY, blob.data(), 40));

    // The whole file is compared, so this also fixes the order of values, which is that of
    // writing, and shows that the parent Software gets no section of its own.
    EXPECT_EQ("Windows Registry Editor Version 5.00\n"
              "\n[HKEY_CURRENT_USER\\Software\\Kinds]\n"
              "\"quote \\\"and\\\" \\\\\"=\"C:\\\\x \\\"y\\\" \xc3\xa9\"\n"
              "@=\"default\"\n"
              "\"Number\"=dword:0000002a\n"
              "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
              "\"Bare\"=hex(1):68,00,69,00\n"
              "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
              "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27\n",
              ReadHostFile(HivePath(HKEY_CURRENT_USER)));
}

// Each row: a hive written by another hand, whether it is kept aside for a part that cannot be
// read, and what one value then holds: everything that parses is kept.
TEST(Registry, ReadsHivesWrittenByOthers) {
    const std::string header = "Windows Registry Editor Version 5.00\n";
    std::string deep = header + "[HKEY_CURRENT_USER";
    // One level more than a key may have. The section is dropped with its value, and the section
    // after it must still be read.
    for (int i = 0; i < 513; ++i) deep += "\\d";
    deep += "]\n\"v\"=\"deep\"\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"shallow\"\n";
    // The rows differ in how much a fault costs. A bad line loses its own value and the lines
    // after it are still read, whereas a bad section line loses the values under it. An empty file
    // counts as an empty hive, not as a broken one.
    struct Row {
        const char* what;
        std::string file;
        bool keptAside;
        // The markers of QueryText tell two losses apart: with a NUL in the key name K itself is
        // missing, while with unterminated text K is there without "v".
        const char16_t* expected;  // value "v" of HKCU\K
    } rows[] = {
        {"plain", header + "\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"text\"\n", false, u"text"},
        {"CRLF, comments, spaces around =", "Windows Registry Editor Version 5.00\r\n; note\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\" = \"a b\"\r\n", false, u"a b"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + header + "[HKEY_CURRENT_USER\\k]\n\"V\"=\"\xC3\xBC\"\n", false, u"\u00fc"},
        {"hex(1) over two lines", header + "[HKEY_CURRENT_USER\\K]\n\"v\"=hex(1):6f,00,\\\n  6b,00,00,00\n", false, u"ok"},
        {"escapes", header + "[HKEY_CURRENT_USER\\K]\n\"v\"=\"\\\\\\\"\"\n", false, u"\\\""},
        {"every key written, parents too", header + "[HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"full\"\n[HKEY_CURRENT_USER\\K\\L]\n", false, u"full"},
        {"empty file", "", false, u"<no key>"},
        {"no header", "[HKEY_CURRENT_USER\\K]\n\"v\"=\"x\"\n", true, u"x"},
        {"value before any key", header + "\"v\"=\"x\"\n[HKEY_CURRENT_USER\\K]\n", true, u"<no value>"},
        {"unterminated text", header + "[HKEY_CURRENT_USER\\K]\n\"v\"=\"x\n\"w\"=\"kept\"\n", true, u"<no value>"},
        {"bad dword, the next value kept", header + "[HKEY_CURRENT_USER\\K]\n\"w\"=dword:123456789\n\"v\"=\"after\"\n", true, u"after"},
        {"another root, its values left out", header + "[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"x\"\n[HKEY_CURRENT_USER\\K]\n", true, u"<no value>"},
        {"not UTF-8: that value only", header + "[HKEY_CURRENT_USER\\K]\n\"v\"=\"a\xFC" "b\"\n\"w\"=\"x\"\n", true, u"a\ufffdb"},
        {"bad byte list, the next line kept", header + "[HKEY_CURRENT_USER\\K]\n\"w\"=hex:zz\n\"v\"=\"y\"\n", true, u"y"},
        {"NUL in a value name", header + "[HKEY_CURRENT_USER\\K]\n\"v" + std::string(1, '\0') + "\"=\"x\"\n\"v\"=\"z\"\n", true, u"z"},
        {"NUL in a key name", header + "[HKEY_CURRENT_USER\\K" + std::string(1, '\0') + "]\n\"v\"=\"x\"\n", true, u"<no key>"},
        {"a name of 256 characters", header + "[HKEY_CURRENT_USER\\K]\n\"" + std::string(256, 'n') + "\"=\"x\"\n\"v\"=\"255 fit\"\n\"" + std::string(255, 'n') + "\"=\"y\"\n", true, u"255 fit"},
        {"a key deeper than 512 levels", deep, true, u"shallow"},
        {"binary garbage", std::string("\x00\x01\x02garbage\xff", 11), true, u"<no key>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh device for each row, otherwise files set aside by earlier rows would be counted
        // again.
        TempDevice device;
        ReplaceHostFile(HivePath(HKEY_CURRENT_USER), row.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(std::u16string(row.expected), QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("v")));
        // The second query must give the same answer without setting the file aside or complaining
        // again; the checks below count both calls together.
        EXPECT_EQ(std::u16string(row.expected), QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("v")));
        std::string errors = testing::internal::GetCapturedStderr();
        std::vector<std::string> bad = FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-");
        // Whatever follows the prefix in the name is left open, so the file is found by prefix and
        // counted.
        EXPECT_EQ(row.keptAside ? 1u : 0u, bad.size());
        // Said once, naming the file kept.
        size_t said = errors.find("kept as");
        EXPECT_EQ(row.keptAside, said != std::string::npos) << errors;
        if (said != std::string::npos) {
            EXPECT_EQ(std::string::npos, errors.find("kept as", said + 1)) << errors;
        }
        if (row.keptAside && bad.size() == 1) {
            // The copy set aside is the original byte for byte, including the parts that could not
            // be read.
            EXPECT_EQ(row.file, ReadHostFile(HostHiveFolder() + "/" + bad[0]));
            EXPECT_NE(std::string::npos, errors.find(bad[0])) << errors;
            // What was kept is in the new hive, which reads without a complaint.
            ReplaceHostFile(HivePath(HKEY_CURRENT_USER), ReadHostFile(HivePath(HKEY_CURRENT_USER)));
            EXPECT_EQ(std::u16string(row.expected), QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("v")));
            // Still the one copy from before, so the rewritten hive was read without being set
            // aside in turn.
            EXPECT_EQ(1u, FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-").size());
        }
    }
}

TEST(Registry, UTF16FileWithByteOrderMarkIsRead) {
    TempDevice device;
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\State]\r\n\"Name\"=\"\u00c5sa\"\r\n";
    // The byte-order mark of little-endian UTF-16, which is why the loop below writes the low byte
    // of each unit first: U+00C5 becomes C5 00.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    ReplaceHostFile(HivePath(HKEY_LOCAL_MACHINE), bytes);
    EXPECT_EQ(u"\u00c5sa", QueryText(HKEY_LOCAL_MACHINE, TEXT("System\\State"), TEXT("name")));
}

TEST(Registry, SeesChangesOfOtherWritersAndKeepsTheirValues) {
    TempDevice device;
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("K"), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("mine"), TEXT("1")));
    // Reads the hive once before the file is replaced, so that an outdated copy in memory would
    // show below as a stale "1".
    EXPECT_EQ(u"1", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("mine")));

    // Same size, likely the same mtime: the inode tells the versions apart.
    std::string before = ReadHostFile(HivePath(HKEY_CURRENT_USER));
    std::string after = before;
    // The last '1' in the file is the value's own digit. Changing that one byte leaves the size as
    // it was.
    after[after.rfind('1')] = '2';
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), after);
    EXPECT_EQ(u"2", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("mine")));
    // The added line falls under K because K's section is the last in the file.
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), after + "\"theirs\"=\"x\"\n");
    EXPECT_EQ(u"x", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("theirs")));

    // A write is a read-modify-write of the file as it is now.
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("third"), TEXT("3")));
    std::string file = ReadHostFile(HivePath(HKEY_CURRENT_USER));
    EXPECT_NE(std::string::npos, file.find("\"theirs\"=\"x\""));
    EXPECT_NE(std::string::npos, file.find("\"third\"=\"3\""));
}

// A new device's options are several keys and values: written in a batch, each hive is saved
// once at its end, and read back at once meanwhile.
TEST(Registry, ABatchSavesEachHiveOnceAtItsEnd) {
    TempDevice device;
    // Returns the inode of a root's hive file, or -1 while there is none. The checks below rely on
    // a save putting a new file in place: an equal number means the hive was not saved in between.
    auto identity = [](HKEY root) {
        struct stat info;
        return stat(HivePath(root).c_str(), &info) == 0 ? static_cast<long long>(info.st_ino) : -1LL;
    };
    HostBeginRegistryBatch();
    {
        Key options, other;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\Tarvel"), 0, nullptr, 0,
                                                 0, nullptr, &options.handle, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, SetText(options.handle, TEXT("Skin"), TEXT("default")));
        ASSERT_EQ(ERROR_SUCCESS, SetText(options.handle, TEXT("Language"), TEXT("english")));
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, TEXT("Software\\Other"), 0, nullptr, 0, 0,
                                                 nullptr, &other.handle, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, SetNumber(other.handle, TEXT("Count"), 3));
    }
    // Both handles are closed by now and no file exists yet, so this answer comes from the changes
    // the batch is holding.
    EXPECT_EQ(u"english", QueryText(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\Tarvel"), TEXT("Language")));
    EXPECT_EQ(-1, identity(HKEY_CURRENT_USER)) << "saved before the batch ended";
    EXPECT_EQ(-1, identity(HKEY_LOCAL_MACHINE)) << "saved before the batch ended";
    EXPECT_EQ(ERROR_SUCCESS, HostEndRegistryBatch());
    std::string file = ReadHostFile(HivePath(HKEY_CURRENT_USER));
    EXPECT_NE(std::string::npos, file.find("\"Skin\"=\"default\"\n\"Language\"=\"english\""));
    EXPECT_NE(std::string::npos, ReadHostFile(HivePath(HKEY_LOCAL_MACHINE)).find("\"Count\"=dword:00000003"));

    // A batch that changes nothing writes nothing; one that changes a value saves that hive alone.
    long long user = identity(HKEY_CURRENT_USER), machine = identity(HKEY_LOCAL_MACHINE);
    HostBeginRegistryBatch();
    {
        Key options;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\Tarvel"), 0, 0, &options.handle));
        // Writes the text the value already has, which does not count as a change.
        ASSERT_EQ(ERROR_SUCCESS, SetText(options.handle, TEXT("Skin"), TEXT("default")));
    }
    EXPECT_EQ(ERROR_SUCCESS, HostEndRegistryBatch());
    // The same inode as before the batch, so the hive was not written again.
    EXPECT_EQ(user, identity(HKEY_CURRENT_USER));
    HostBeginRegistryBatch();
    {
        Key options;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\Tarvel"), 0, 0, &options.handle));
        ASSERT_EQ(ERROR_SUCCESS, SetText(options.handle, TEXT("Skin"), TEXT("daylight")));
        ASSERT_EQ(ERROR_SUCCESS, SetText(options.handle, TEXT("FullScreen"), TEXT("0")));
    }
    EXPECT_EQ(ERROR_SUCCESS, HostEndRegistryBatch());
    EXPECT_NE(user, identity(HKEY_CURRENT_USER));
    // The machine hive was not touched in this batch, so its file stays the same one.
    EXPECT_EQ(machine, identity(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(u"daylight", QueryText(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\Tarvel"), TEXT("Skin")));
}

TEST(Registry, GarbledHiveIsMovedAsideAndWritingGoesOn) {
    TempDevice device;
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), "this is not a hive\n");
    Key key;
    DWORD disposition = 0;
    // This is the first call to read the garbled file. It succeeds as if the hive were empty,
    // hence the new key reported below.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("K"), 0, nullptr, 0, 0, nullptr, &key.handle, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("v"), TEXT("new")));
    EXPECT_EQ(u"new", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("v")));
    std::vector<std::string> bad = FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-");
    ASSERT_EQ(1u, bad.size());
    EXPECT_EQ("this is not a hive\n", ReadHostFile(HostHiveFolder() + "/" + bad[0]));

    // A second garbled file in the same second does not replace the first one kept.
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), "garbled again\n");
    // The query reads the new garbled file, which has no K in it, and the key written earlier was
    // in the file that has been replaced.
    EXPECT_EQ(u"<no key>", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("v")));
    EXPECT_EQ(2u, FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-").size());
}

// A hive past its limit is neither read nor written: one found is kept aside, and a change that
// would make one is refused, the hive kept as it was.
TEST(Registry, AHivePastItsLimitIsKeptAsideAndNeverWritten) {
    TempDevice device;
    // Well formed apart from its length, so size alone is what gets it set aside.
    std::string big = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Big]\n\"v\"=\"" +
                      std::string(3 * 1024 * 1024, 'x') + "\"\n";
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), big);
    EXPECT_EQ(u"<no key>", QueryText(HKEY_CURRENT_USER, TEXT("Big"), TEXT("v")));
    std::vector<std::string> bad = FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-");
    ASSERT_EQ(1u, bad.size());
    // Comparing sizes keeps a failure from printing megabytes of text.
    EXPECT_EQ(big.size(), ReadHostFile(HostHiveFolder() + "/" + bad[0]).size());

    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("K"), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("small"), TEXT("kept")));
    // Taken after the small value is saved, as the state that the refused write must leave behind.
    std::string before = ReadHostFile(HivePath(HKEY_CURRENT_USER));
    // The 1,048,576 bytes would take about 3,145,728 characters in the file, as much as the text
    // that was too long above. What counts is the size of the file, not that of the data.
    std::vector<BYTE> block(1024 * 1024, 0xAB);  // written as hex, three characters a byte
    EXPECT_NE(ERROR_SUCCESS, RegSetValueExW(key.handle, TEXT("block"), 0, REG_BINARY, block.data(),
                                            static_cast<DWORD>(block.size())));
    EXPECT_EQ(before, ReadHostFile(HivePath(HKEY_CURRENT_USER)));
    EXPECT_EQ(u"kept", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("small")));
    DWORD size = 0;
    // The refused value is not left in memory either: the open handle does not find it.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key.handle, TEXT("block"), nullptr, nullptr, nullptr, &size));
}

// Every cut of a full hive loads as it is, or is kept aside with every value whose lines it holds
// whole read back.
TEST(Registry, EveryCutOfAHiveKeepsItsWholeValues) {
    TempDevice device;
    const std::string head = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n";
    // One value as the file writes it, with the name, type and bytes it must be read as. The lines
    // cover escapes, the default value, a number and a byte list continued on a second line.
    struct Line {
        const char* text;
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } lines[] = {
        {"\"s\"=\"a \\\"b\\\"\"\r\n", u"s", REG_SZ, {'a', 0, ' ', 0, '"', 0, 'b', 0, '"', 0, 0, 0}},
        {"@=\"d\"\r\n", u"", REG_SZ, {'d', 0, 0, 0}},
        {"\"n\"=dword:0000002a\r\n", u"n", REG_DWORD, {0x2a, 0, 0, 0}},
        {"\"m\"=hex(7):61,00,00,00,\\\r\n  00,00\r\n", u"m", REG_MULTI_SZ, {0x61, 0, 0, 0, 0, 0}},
        {"\"b\"=hex:01,02\r\n", u"b", REG_BINARY, {1, 2}},
    };
    std::string full = head;
    std::vector<size_t> ends;  // where each value's lines end, their line break excepted
    for (const Line& line : lines) {
        full += line.text;
        // Takes off the two characters of the line break, since a value is already whole without
        // it when the file ends there.
        ends.push_back(full.size() - 2);
    }
    size_t kept = 0;
    // Runs from the empty file up to and including the uncut one.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string text = full.substr(0, cut);
        ReplaceHostFile(HivePath(HKEY_CURRENT_USER), text);
        testing::internal::CaptureStderr();
        Key key;
        LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("K"), 0, KEY_READ, &key.handle);
        // Ends the capture, which must happen before the next turn starts another. The text is
        // dropped, as complaints are expected for many cuts.
        testing::internal::GetCapturedStderr();
        std::vector<std::string> bad = FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-");
        // The device is shared by all cuts, so the files set aside pile up. A larger count than
        // before means this cut was set aside, and it may add just one.
        if (bad.size() > kept) {
            EXPECT_EQ(kept + 1, bad.size());
            kept = bad.size();
        } else {
            // A cut that was accepted is left on disk as it is: opening a key does not rewrite the
            // hive.
            EXPECT_EQ(text, ReadHostFile(HivePath(HKEY_CURRENT_USER)));
        }
        for (size_t i = 0; i < std::size(lines); ++i) {
            // Nothing is asked of a value that the cut goes through or leaves out. A cut at
            // ends[1], for example, checks "s" and the default value and skips the rest.
            if (cut < ends[i]) continue;
            SCOPED_TRACE(lines[i].text);
            // Checked here and not right after the open, because a cut inside the header or the
            // section line may leave no K to open.
            ASSERT_EQ(ERROR_SUCCESS, status);
            BYTE data[64];
            DWORD cb = sizeof data, type = 0;
            ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key.handle, lines[i].name, nullptr, &type, data, &cb));
            EXPECT_EQ(lines[i].type, type);
            EXPECT_EQ(lines[i].data, std::vector<BYTE>(data, data + cb));
        }
    }
    // Makes sure that some cuts did take the set-aside path; otherwise the loop would have tested
    // the accepted ones alone.
    EXPECT_GT(kept, 0u);
}

TEST(Registry, EveryTypeSurvivesTheFile) {
    TempDevice device;
    // Mostly data that quoted text or a plain number could not give back exactly, such as an odd
    // byte count, half a surrogate pair or a number of 2 bytes. Empty text has 2 bytes and "no
    // data" has none, and the two must stay different.
    struct Row {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
    } rows[] = {
        {"text", REG_SZ, {'a', 0, 0xe9, 0, 0, 0}},
        {"empty text", REG_SZ, {0, 0}},
        {"no data", REG_SZ, {}},
        {"text with a line break", REG_SZ, {'a', 0, '\n', 0, 0, 0}},
        {"odd size text", REG_SZ, {'a', 0, 0}},
        {"unpaired surrogate", REG_SZ, {0x00, 0xD8, 0, 0}},
        {"dword", REG_DWORD, {1, 2, 3, 4}},
        {"short dword", REG_DWORD, {1, 2}},
        {"expandable", REG_EXPAND_SZ, {'%', 0, 0, 0}},
        {"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"none", REG_NONE, {}},
        {"type 0x1234", 0x1234, {9}},
    };
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("T"), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
    int n = 0;
    for (const Row& row : rows) {
        // Names run va, vb, vc and so on by row. The second loop starts n at 0 again, so each row
        // finds its own value.
        std::u16string name{u'v', static_cast<char16_t>('a' + n++)};
        // For the rows without data the pointer may be null, with a size of 0, and the call must
        // accept that.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle, name.c_str(), 0, row.type, row.data.data(),
                                                static_cast<DWORD>(row.data.size())));
    }
    // Read back through a hive that only the file can have filled.
    std::string file = ReadHostFile(HivePath(HKEY_CURRENT_USER));
    // The file text has to be read before this line, because from here on the hive path is that of
    // the new device.
    TempDevice other;
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), file);
    Key reopened;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("T"), 0, 0, &reopened.handle));
    n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::u16string name{u'v', static_cast<char16_t>('a' + n++)};
        BYTE data[64];
        DWORD cb = sizeof data, type = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(reopened.handle, name.c_str(), nullptr, &type, data, &cb));
        EXPECT_EQ(row.type, type);
        EXPECT_EQ(row.data, std::vector<BYTE>(data, data + cb));
    }
}

// As another process sees the hive: read again from its file.
void ReadAgainFromTheFile(HKEY root) { ReplaceHostFile(HivePath(root), ReadHostFile(HivePath(root))); }

// Builds a path of the given depth: 3 gives d\d\d. There is no leading backslash, which the calls
// would refuse as a bad path.
std::u16string Nested(size_t levels) {
    std::u16string path;
    for (size_t i = 0; i < levels; ++i) path += i == 0 ? u"d" : u"\\d";
    return path;
}

TEST(Registry, ThePlatformsLimitsAreRefusedWithItsErrorCode) {
    TempDevice device;
    Key deepest;
    // Exactly at the limit, and every level above it is created too; the handles at 256 and 300
    // opened later depend on that.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Nested(512).c_str(), 0, nullptr, 0, 0, nullptr, &deepest.handle, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetText(deepest.handle, TEXT("v"), TEXT("at 512")));
    Key half;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Nested(256).c_str(), 0, 0, &half.handle));
    std::u16string name255(255, u'n'), name256(256, u'n');
    // Depth counts from the root, not from the handle used: 256 + 257 = 513 is refused, while 256
    // + 256 = 512 is accepted and simply opens the deepest key again.
    struct Row {
        const char* what;
        HKEY base;
        std::u16string subKey;
        LONG status;
    } rows[] = {
        {"513 levels", HKEY_CURRENT_USER, Nested(513), ERROR_INVALID_PARAMETER},
        {"one below the deepest", deepest.handle, u"x", ERROR_INVALID_PARAMETER},
        {"257 below 256", half.handle, Nested(257), ERROR_INVALID_PARAMETER},
        {"256 below 256", half.handle, Nested(256), ERROR_SUCCESS},
        {"a name of 255", HKEY_CURRENT_USER, u"N\\" + name255, ERROR_SUCCESS},
        {"a name of 256", HKEY_CURRENT_USER, u"N\\" + name256, ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Key key;
        EXPECT_EQ(row.status, RegCreateKeyExW(row.base, row.subKey.c_str(), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
        EXPECT_EQ(row.status == ERROR_SUCCESS, key.handle != nullptr);
    }
    // Value names have the same limit of 255 characters as key names. The predefined root is used
    // directly as the key here.
    EXPECT_EQ(ERROR_SUCCESS, SetText(HKEY_CURRENT_USER, name255.c_str(), TEXT("x")));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, SetText(HKEY_CURRENT_USER, name256.c_str(), TEXT("x")));
    EXPECT_EQ(u"<no key>", QueryText(HKEY_CURRENT_USER, (u"N\\" + name256).c_str(), TEXT("v")));

    // A section for the deepest key only, its parents implied: the file grows with the depth, not its square.
    std::string file = ReadHostFile(HivePath(HKEY_CURRENT_USER));
    // The deepest section name takes 17 + 2 * 512 = 1041 characters. A section for each of the 512
    // levels would add up to more than 262,000.
    EXPECT_LT(file.size(), 4000u);
    ReadAgainFromTheFile(HKEY_CURRENT_USER);
    EXPECT_EQ(u"at 512", QueryText(HKEY_CURRENT_USER, Nested(512).c_str(), TEXT("v")));
    Key middle;
    // Level 300 has no section of its own in the file and exists after reading because a deeper
    // key implies it.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Nested(300).c_str(), 0, 0, &middle.handle));
    EXPECT_TRUE(FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-").empty());
}

// Whatever a call accepts reads back the same from the file; what the file could not hold is refused.
TEST(Registry, NamesReadBackExactlyOrAreRefused) {
    TempDevice device;
    // Mostly characters that mean something in the file format, such as brackets, a leading minus,
    // @, a semicolon or an equals sign. A value named "@" must not turn into the default value,
    // and outer spaces must not be trimmed.
    const std::u16string kept[] = {
        u" lead and trail ", u"a]", u"[b", u"-minus", u"@", u"tab\there", u"quote \"x\"", u";semi", u"=eq",
        u"\u00e9\U0001F600", u"\uFFFD", u"\u0130i", std::u16string(255, u'n'),
    };
    Key keys, values;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("N"), 0, nullptr, 0, 0, nullptr, &keys.handle, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("V"), 0, nullptr, 0, 0, nullptr, &values.handle, nullptr));
    std::vector<std::u16string> valueNames;
    for (const std::u16string& name : kept) {
        SCOPED_TRACE(testing::PrintToString(name));
        Key key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(keys.handle, name.c_str(), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, SetText(values.handle, name.c_str(), name.c_str()));
        valueNames.push_back(name);
    }
    // For values alone: in a key path the backslash separates levels, so it cannot be part of a
    // key's name.
    ASSERT_EQ(ERROR_SUCCESS, SetText(values.handle, TEXT("back\\slash"), TEXT("b")));
    valueNames.push_back(u"back\\slash");

    // Half a surrogate pair has no valid UTF-8 form, and the third entry has both halves in the
    // wrong order. A line break would end the line in the file; data can fall back on hex bytes,
    // but a name cannot.
    const std::u16string refused[] = {u"a\xD800", u"a\xDC00", u"\xDC00\xD800", u"x\ry", u"x\ny"};
    for (const std::u16string& name : refused) {
        SCOPED_TRACE(testing::PrintToString(name));
        Key key;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExW(keys.handle, name.c_str(), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
        EXPECT_EQ(ERROR_INVALID_PARAMETER, SetText(values.handle, name.c_str(), TEXT("x")));
    }

    ReadAgainFromTheFile(HKEY_CURRENT_USER);
    std::vector<std::u16string> readKeys, readValues;
    // Room for the longest name allowed, 255 characters, and its terminator.
    WCHAR name[300];
    DWORD cch;
    for (DWORD i = 0; (cch = 300, RegEnumKeyExW(keys.handle, i, name, &cch, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS; ++i) {
        // Built from the returned length and not up to a NUL, so a wrong length would show up in
        // the comparison.
        readKeys.emplace_back(name, cch);
    }
    for (DWORD i = 0; (cch = 300, RegEnumValueW(values.handle, i, name, &cch, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS; ++i) {
        readValues.emplace_back(name, cch);
    }
    std::vector<std::u16string> wantKeys(std::begin(kept), std::end(kept));
    // Both key lists are sorted the same way because keys are enumerated by name, not in the order
    // of creation. The values below are compared unsorted, since they must keep the order they
    // were written in.
    std::sort(wantKeys.begin(), wantKeys.end());
    std::sort(readKeys.begin(), readKeys.end());
    EXPECT_EQ(wantKeys, readKeys);
    EXPECT_EQ(valueNames, readValues);
    // Each value holds its own name as text. The longest, 255 characters, just fills the 256 units
    // of QueryText's buffer together with its terminator.
    for (const std::u16string& value : kept) EXPECT_EQ(value, QueryText(HKEY_CURRENT_USER, TEXT("V"), value.c_str()));
    EXPECT_TRUE(FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-").empty());
}

}  // namespace
