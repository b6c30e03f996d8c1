// The registry calls on real hive files in a temporary device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>

#include <fstream>

#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "support/process_run.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

std::string HivePath(HKEY root) { return HostHiveFolder() + "/" + HostHiveFileName(root); }

// As another process (or a person) would: a whole new file put in place by rename.
void ReplaceHostFile(const std::string& path, const std::string& content) {
    mkdir(HostHiveFolder().c_str(), 0700);
    std::string temporary = path + ".other";
    std::ofstream(temporary, std::ios::binary) << content;
    ASSERT_EQ(0, rename(temporary.c_str(), path.c_str()));
}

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

struct Key {
    HKEY handle = nullptr;
    ~Key() {
        if (handle != nullptr) RegCloseKey(handle);
    }
};

LONG SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR)));
}

LONG SetNumber(HKEY key, const WCHAR* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::u16string QueryText(HKEY root, const WCHAR* subKey, const WCHAR* name) {
    Key key;
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key.handle) != ERROR_SUCCESS) return u"<no key>";
    WCHAR buffer[256];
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
    DWORD cchName = 64;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(again.handle, 0, name, &cchName, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(u"FullScreen", std::u16string(name));
    EXPECT_NE(std::string::npos, ReadHostFile(HivePath(HKEY_CURRENT_USER)).find("[HKEY_CURRENT_USER\\Software\\Morvane\\Tarvel]\n\"FullScreen\"=\"0\"\n"));

    ASSERT_EQ(ERROR_SUCCESS, SetText(again.handle, TEXT("\u00c4rger"), TEXT("beyond ASCII")));
    EXPECT_EQ(u"beyond ASCII", QueryText(HKEY_CURRENT_USER, TEXT("Software\\Morvane\\Tarvel"), TEXT("\u00e4RGER")));

    Key same;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(again.handle, nullptr, 0, KEY_READ, &same.handle));
    EXPECT_NE(again.handle, same.handle);
    Key missing;
    EXPECT_EQ(ERROR_BAD_PATHNAME, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("\\Software"), 0, KEY_READ, &missing.handle));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Nobody"), 0, KEY_READ, &missing.handle));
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

    struct Row {
        const char* what;
        const WCHAR* name;
        bool withData;
        DWORD offered;
        LONG status;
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
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("A\\B"), 0, nullptr, 0, 0, nullptr, &child.handle, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("A"), 0, 0, &parent.handle));
    ASSERT_EQ(ERROR_SUCCESS, SetText(child.handle, TEXT("v"), TEXT("x")));

    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(child.handle, TEXT("w")));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(child.handle, TEXT("V")));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(child.handle, TEXT("v")));

    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CURRENT_USER, TEXT("A")));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(parent.handle, TEXT("C")));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(parent.handle, TEXT("b")));
    EXPECT_EQ(ERROR_KEY_DELETED, SetText(child.handle, TEXT("v"), TEXT("y")));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, TEXT("A")));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CURRENT_USER, TEXT("")));
}

TEST(Registry, EnumeratesSubkeysByNameAndValuesInOrder) {
    TempDevice device;
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("E"), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
    for (const WCHAR* sub : {TEXT("beta"), TEXT("Alpha"), TEXT("gamma")}) {
        Key k;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(key.handle, sub, 0, nullptr, 0, 0, nullptr, &k.handle, nullptr));
    }
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("zulu"), TEXT("1")));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("alpha"), TEXT("2")));

    std::vector<std::u16string> keys, values;
    WCHAR name[64];
    DWORD cch = 64;
    for (DWORD i = 0; (cch = 64, RegEnumKeyExW(key.handle, i, name, &cch, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS; ++i) {
        EXPECT_EQ(wcslen(name), cch);
        keys.push_back(name);
    }
    for (DWORD i = 0; (cch = 64, RegEnumValueW(key.handle, i, name, &cch, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS; ++i) {
        values.push_back(name);
    }
    EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}), keys);
    EXPECT_EQ((std::vector<std::u16string>{u"zulu", u"alpha"}), values);
    cch = 64;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExW(key.handle, 3, name, &cch, nullptr, nullptr, nullptr, nullptr));
    cch = 5;  // "Alpha" needs 6 with its terminator
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(key.handle, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
    BYTE data[1];
    DWORD cb = sizeof data;
    cch = 64;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(key.handle, 0, name, &cch, nullptr, nullptr, data, &cb));
    EXPECT_EQ(4u, cb);
}

TEST(Registry, HiveFileIsTheEditorsTextFormat) {
    TempDevice device;
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Kinds"), 0, nullptr, 0, 0, nullptr, &key.handle, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("quote \"and\" \\"), TEXT("C:\\x \"y\" \u00e9")));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, nullptr, TEXT("default")));
    ASSERT_EQ(ERROR_SUCCESS, SetNumber(key.handle, TEXT("Number"), 42));
    const BYTE multi[] = {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle, TEXT("Multi"), 0, REG_MULTI_SZ, multi, sizeof multi));
    const BYTE noTerminator[] = {'h', 0, 'i', 0};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle, TEXT("Bare"), 0, REG_SZ, noTerminator, sizeof noTerminator));
    std::vector<BYTE> blob(40);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<BYTE>(i);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle, TEXT("Blob"), 0, REG_BINARY, blob.data(), 40));

    EXPECT_EQ("Windows Registry Editor Version 5.00\n"
              "\n[HKEY_CURRENT_USER\\Software]\n"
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

// Each row: a hive written by another hand, whether it parses, and what one value then holds.
TEST(Registry, ReadsHivesWrittenByOthers) {
    struct Row {
        const char* what;
        std::string file;
        bool parses;
        const char16_t* expected;  // value "v" of HKCU\K
    } rows[] = {
        {"plain", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"text\"\n", true, u"text"},
        {"CRLF, comments, spaces around =", "Windows Registry Editor Version 5.00\r\n; note\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\" = \"a b\"\r\n", true, u"a b"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\k]\n\"V\"=\"\xC3\xBC\"\n", true, u"\u00fc"},
        {"hex(1) over two lines", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex(1):6f,00,\\\n  6b,00,00,00\n", true, u"ok"},
        {"escapes", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"\\\\\\\"\"\n", true, u"\\\""},
        {"empty file", "", true, u"<no key>"},
        {"no header", "[HKEY_CURRENT_USER\\K]\n\"v\"=\"x\"\n", false, u"<no key>"},
        {"value before any key", "Windows Registry Editor Version 5.00\n\"v\"=\"x\"\n", false, u"<no key>"},
        {"unterminated text", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"x\n", false, u"<no key>"},
        {"bad dword", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"v\"=dword:123456789\n", false, u"<no key>"},
        {"another root", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"x\"\n", false, u"<no key>"},
        {"not UTF-8", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"\xFC\"\n", false, u"<no key>"},
        {"binary garbage", std::string("\x00\x01\x02garbage\xff", 11), false, u"<no key>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDevice device;
        ReplaceHostFile(HivePath(HKEY_CURRENT_USER), row.file);
        EXPECT_EQ(std::u16string(row.expected), QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("v")));
        std::vector<std::string> bad = FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-");
        EXPECT_EQ(row.parses ? 0u : 1u, bad.size());
        if (!row.parses && bad.size() == 1) {
            // Kept as it was, and a new hive written in its place.
            EXPECT_EQ(row.file, ReadHostFile(HostHiveFolder() + "/" + bad[0]));
            EXPECT_EQ("Windows Registry Editor Version 5.00\n", ReadHostFile(HivePath(HKEY_CURRENT_USER)));
        }
    }
}

TEST(Registry, UTF16FileWithByteOrderMarkIsRead) {
    TempDevice device;
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\State]\r\n\"Name\"=\"\u00c5sa\"\r\n";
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
    EXPECT_EQ(u"1", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("mine")));

    // Same size, likely the same mtime: the inode tells the versions apart.
    std::string before = ReadHostFile(HivePath(HKEY_CURRENT_USER));
    std::string after = before;
    after[after.rfind('1')] = '2';
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), after);
    EXPECT_EQ(u"2", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("mine")));
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), after + "\"theirs\"=\"x\"\n");
    EXPECT_EQ(u"x", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("theirs")));

    // A write is a read-modify-write of the file as it is now.
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("third"), TEXT("3")));
    std::string file = ReadHostFile(HivePath(HKEY_CURRENT_USER));
    EXPECT_NE(std::string::npos, file.find("\"theirs\"=\"x\""));
    EXPECT_NE(std::string::npos, file.find("\"third\"=\"3\""));
}

TEST(Registry, GarbledHiveIsMovedAsideAndWritingGoesOn) {
    TempDevice device;
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), "this is not a hive\n");
    Key key;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("K"), 0, nullptr, 0, 0, nullptr, &key.handle, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
    ASSERT_EQ(ERROR_SUCCESS, SetText(key.handle, TEXT("v"), TEXT("new")));
    EXPECT_EQ(u"new", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("v")));
    std::vector<std::string> bad = FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-");
    ASSERT_EQ(1u, bad.size());
    EXPECT_EQ("this is not a hive\n", ReadHostFile(HostHiveFolder() + "/" + bad[0]));

    // A second garbled file in the same second does not replace the first one kept.
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), "garbled again\n");
    EXPECT_EQ(u"<no key>", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("v")));
    EXPECT_EQ(2u, FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-").size());
}

// Every cut of a full hive either loads or is kept aside whole; nothing in between.
TEST(Registry, EveryCutOfAHiveLoadsOrIsMovedAside) {
    TempDevice device;
    const std::string full =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"s\"=\"a \\\"b\\\"\"\r\n@=\"d\"\r\n"
        "\"n\"=dword:0000002a\r\n\"m\"=hex(7):61,00,00,00,\\\r\n  00,00\r\n\"b\"=hex:01,02\r\n";
    size_t kept = 0;
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string text = full.substr(0, cut);
        ReplaceHostFile(HivePath(HKEY_CURRENT_USER), text);
        Key key;
        LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("K"), 0, KEY_READ, &key.handle);
        std::vector<std::string> bad = FilesStartingWith(HostHiveFolder(), "HKEY_CURRENT_USER.reg.bad-");
        if (bad.size() > kept) {
            EXPECT_EQ(kept + 1, bad.size());
            EXPECT_EQ(ERROR_FILE_NOT_FOUND, status);
            EXPECT_EQ("Windows Registry Editor Version 5.00\n", ReadHostFile(HivePath(HKEY_CURRENT_USER)));
            kept = bad.size();
        } else {
            EXPECT_EQ(text, ReadHostFile(HivePath(HKEY_CURRENT_USER)));
        }
    }
    EXPECT_EQ(u"a \"b\"", QueryText(HKEY_CURRENT_USER, TEXT("K"), TEXT("s")));
    EXPECT_GT(kept, 0u);
}

TEST(Registry, EveryTypeSurvivesTheFile) {
    TempDevice device;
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
        std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>('a' + n++));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle, name.c_str(), 0, row.type, row.data.data(),
                                                static_cast<DWORD>(row.data.size())));
    }
    // Read back through a hive that only the file can have filled.
    std::string file = ReadHostFile(HivePath(HKEY_CURRENT_USER));
    TempDevice other;
    ReplaceHostFile(HivePath(HKEY_CURRENT_USER), file);
    Key reopened;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("T"), 0, 0, &reopened.handle));
    n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>('a' + n++));
        BYTE data[64];
        DWORD cb = sizeof data, type = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(reopened.handle, name.c_str(), nullptr, &type, data, &cb));
        EXPECT_EQ(row.type, type);
        EXPECT_EQ(row.data, std::vector<BYTE>(data, data + cb));
    }
}

}  // namespace
