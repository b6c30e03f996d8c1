// The registry across real processes: tarvel-reg's verbs, writers running at the same time, and a
// writer killed in the middle of a save.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "support/odd_files.h"
#include "support/process_run.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

// True for whatever the path leads to, a folder as well as a file. Any failure of stat counts as
// absent, so a path that cannot be reached reads as false too.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A folder that cannot be opened gives an empty list rather than an error, so callers cannot tell
// it from a missing one. The entries "." and ".." are included.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Adds one for each name containing ".bad-", since the comparison's bool converts to 0 or 1. A
// missing folder counts as 0, so a zero here does not prove that the folder exists.
size_t CountBadHives(const std::string& folder) {
    size_t n = 0;
    for (const std::string& name : FolderEntries(folder)) n += name.find(".bad-") != std::string::npos;
    return n;
}

ToolRun Reg(const TempDevice& device, const std::vector<std::string>& args) {
    return RunTool(device, "tarvel-reg", args);
}

// A program of the build started for the device, its output going to prefix.out and prefix.err.
StartedProgram Start(const TempDevice& device, const std::string& program, const std::vector<std::string>& args,
                     const std::string& outputPrefix, const std::vector<std::string>& extraEnv = {}) {
    // The program's path goes first, as argv[0], and the caller's arguments follow it.
    std::vector<std::string> argv{BinPath(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"TARVEL_DEVICE=" + device.root()};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return StartedProgram(argv, EnvironmentWith(env), outputPrefix + ".out", outputPrefix + ".err");
}

// Reads through the registry API in this process, so a test sees what another process saved
// without relying on the tool's own output. Failures come back as marker texts, which makes a
// failed comparison show whether the key or the value was missing.
std::u16string QueryText(const WCHAR* subKey, const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    WCHAR buffer[128];
    // The size is in bytes, not characters: 128 two-byte characters make 256. A value that does
    // not fit makes the call fail and so reads as "<no value>".
    DWORD cb = sizeof buffer;
    LONG status = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::u16string(buffer) : u"<no value>";
}

// Widens byte by byte, which is right only for ASCII text; a UTF-8 sequence would become several
// wrong characters.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(RegistryTool, RoundTripsTextAndNumbersThroughEveryVerb) {
    TempDevice device;
    const std::string key = "HKCU\\Software\\Morvane\\Tarvel";
    ASSERT_EQ(0, Reg(device, {"add", key, "/v", "Skin", "/t", "REG_SZ", "/d", "blue \"sky\" \\ x", "/f"}).code);
    ASSERT_EQ(0, Reg(device, {"add", key, "/v", "Count", "/t", "REG_DWORD", "/d", "0x2a", "/f"}).code);
    // Uses the long root name where the other calls use the short one, and /ve for the key's
    // unnamed value. That value appears as @ in the export and is read back below with an empty
    // name.
    ASSERT_EQ(0, Reg(device, {"add", "HKEY_CURRENT_USER\\Software\\Morvane\\Tarvel\\Sub", "/ve", "/d", "inner", "/f"}).code);
    ASSERT_EQ(0, Reg(device, {"add", "HKLM\\System\\State\\Battery", "/v", "Main", "/t", "REG_DWORD", "/d", "5308416"}).code);

    ToolRun query = Reg(device, {"query", key});
    EXPECT_EQ(0, query.code);
    // Without /s the query prints the key's own values but only the name of its subkey, so "inner"
    // must not appear. The number was given as 0x2a and is printed in hex without padding.
    EXPECT_EQ("\nHKEY_CURRENT_USER\\Software\\Morvane\\Tarvel\n"
              "    Skin    REG_SZ    blue \"sky\" \\ x\n"
              "    Count    REG_DWORD    0x2a\n"
              "\nHKEY_CURRENT_USER\\Software\\Morvane\\Tarvel\\Sub\n",
              query.out);
    // The path is in lower case and the name in upper case, so this passes only if lookups ignore
    // case. The output repeats the name as it was asked for, MAIN, not as it was stored, and
    // 5308416 is 0x510000.
    ToolRun one = Reg(device, {"query", "hklm\\system\\state\\battery", "/v", "MAIN"});
    EXPECT_EQ(0, one.code);
    EXPECT_NE(std::string::npos, one.out.find("    MAIN    REG_DWORD    0x510000\n"));

    std::string file = device.parent() + "/tarvel.reg";
    ASSERT_EQ(0, Reg(device, {"export", "HKCU\\Software\\Morvane", file}).code);
    // The whole file is compared, so order and blank lines matter too. Unlike the query, the
    // export descends into Sub, escapes quotes and backslashes, and pads the number to eight hex
    // digits.
    EXPECT_EQ("Windows Registry Editor Version 5.00\n"
              "\n[HKEY_CURRENT_USER\\Software\\Morvane]\n"
              "\n[HKEY_CURRENT_USER\\Software\\Morvane\\Tarvel]\n"
              "\"Skin\"=\"blue \\\"sky\\\" \\\\ x\"\n"
              "\"Count\"=dword:0000002a\n"
              "\n[HKEY_CURRENT_USER\\Software\\Morvane\\Tarvel\\Sub]\n"
              "@=\"inner\"\n",
              ReadHostFile(file));

    ASSERT_EQ(0, Reg(device, {"delete", key, "/v", "Count", "/f"}).code);
    EXPECT_EQ(1, Reg(device, {"query", key, "/v", "Count"}).code);
    // Sub is still below this key, so the delete has to take subkeys along. The import further
    // down then starts without any of them.
    ASSERT_EQ(0, Reg(device, {"delete", "HKCU\\Software\\Morvane", "/f"}).code);
    EXPECT_EQ(1, Reg(device, {"query", key}).code);

    // The file was exported before Count was deleted, so the import has to bring back Count as
    // well as the two texts.
    ASSERT_EQ(0, Reg(device, {"import", file}).code);
    EXPECT_EQ(u"blue \"sky\" \\ x", QueryText(TEXT("Software\\Morvane\\Tarvel"), u"Skin"));
    EXPECT_EQ(u"inner", QueryText(TEXT("Software\\Morvane\\Tarvel\\Sub"), u""));
    ToolRun count = Reg(device, {"query", key, "/v", "count"});
    EXPECT_EQ(0, count.code);
    EXPECT_NE(std::string::npos, count.out.find("REG_DWORD    0x2a"));
}

TEST(RegistryTool, RefusesBadInputWithAMessage) {
    TempDevice device;
    ASSERT_EQ(0, Reg(device, {"add", "HKCU\\K", "/v", "v", "/d", "1"}).code);
    std::string garbled = device.parent() + "/garbled.reg";
    std::string fifo = device.parent() + "/fifo.reg";
    // Opening a FIFO for reading normally blocks until a writer appears, so a tool that opened it
    // without checking could hang here instead of failing.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string huge = device.parent() + "/huge.reg";
    // The file claims 1 GiB but, being sparse, takes up hardly any disk space. The tool has to
    // refuse it for its size.
    ASSERT_TRUE(MakeSparseFile(huge, 1LL << 30));
    // The broken number stands on the third line, which the import's message must name. It targets
    // the existing value v, so a partly applied import would show in the check at the end.
    std::ofstream(garbled) << "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"v\"=dword:xyz\n";
    // Code 2 is for command lines refused as written, code 1 for valid requests that fail on what
    // they find. The two "pass /f" rows show the difference: delete demands the switch outright,
    // while add needs it only because v already exists. 4294967296 is 2^32, one more than a DWORD
    // holds.
    struct Row {
        std::vector<std::string> args;
        int code;
        // A part of the expected error text; the rest of the message may change freely.
        const char* message;
    } rows[] = {
        {{}, 2, "no verb"},
        {{"frobnicate", "HKCU\\K"}, 2, "unknown verb"},
        {{"query", "HKCR\\K"}, 2, "does not begin with"},
        {{"query", "HKCU\\K", "/x"}, 2, "unknown switch"},
        {{"query", "HKCU\\Missing"}, 1, "not found"},
        {{"query", "HKCU\\K", "/v", "missing"}, 1, "not found"},
        {{"add", "HKCU\\K", "/v", "v", "/d", "2"}, 1, "pass /f"},
        {{"add", "HKCU\\K", "/v", "n", "/t", "REG_DWORD", "/d", "12x"}, 2, "REG_DWORD data"},
        {{"add", "HKCU\\K", "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"}, 2, "REG_DWORD data"},
        {{"add", "HKCU\\K", "/v", "n", "/t", "REG_WHAT", "/d", "1"}, 2, "unknown type"},
        {{"delete", "HKCU\\K", "/v", "v"}, 2, "pass /f"},
        {{"delete", "HKCU\\K", "/v", "missing", "/f"}, 1, "not found"},
        {{"export", "HKCU\\Missing", device.parent() + "/x.reg"}, 1, "not found"},
        {{"export", "HKCU\\K", device.parent() + "/no/such/folder/x.reg"}, 1, "cannot write"},
        {{"import", device.parent() + "/missing.reg"}, 1, "cannot read"},
        {{"import", garbled}, 1, "line 3"},
        {{"import", fifo}, 1, "not a regular file"},
        {{"import", huge}, 1, "larger than a hive may be"},
    };
    for (const Row& row : rows) {
        // The joined arguments go into the trace, so a failure names its row. The checks inside
        // are EXPECTs, so one failing row does not hide the later ones.
        std::string line;
        for (const std::string& a : row.args) line += a + " ";
        SCOPED_TRACE(line);
        ToolRun run = Reg(device, row.args);
        EXPECT_EQ(row.code, run.code);
        EXPECT_NE(std::string::npos, run.err.find(row.message)) << run.err;
    }
    // Nothing of that changed the value or garbled the hive.
    EXPECT_EQ(u"1", QueryText(TEXT("K"), u"v"));
    // Bad import files must not be mistaken for a damaged hive, which would be set aside under a
    // ".bad-" name.
    EXPECT_EQ(0u, CountBadHives(HostHiveFolder()));
}

TEST(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
    TempDevice device;
    // Both writers add 500 values to the same key under different prefixes, a0 to a499 and b0 to
    // b499. If one saved from a copy read before the other's save, the other's value would vanish
    // and the total would fall below 1000.
    StartedProgram a = Start(device, "hive_writer", {"Software\\Shared", "a", "500"}, device.parent() + "/a");
    StartedProgram b = Start(device, "hive_writer", {"Software\\Shared", "b", "500"}, device.parent() + "/b");
    // Both processes must have ended before anything is read, or the count could be taken halfway.
    EXPECT_EQ(0, a.WaitForExit()) << ReadHostFile(a.errFile);
    EXPECT_EQ(0, b.WaitForExit()) << ReadHostFile(b.errFile);

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Shared"), 0, KEY_READ, &key));
    int values = 0;
    WCHAR name[64];
    DWORD cch = 64;
    // The call overwrites cch with the length of the name it found, so the buffer size is set
    // again before each call. The number of values found so far doubles as the next index, and the
    // first status other than success ends the loop.
    while ((cch = 64, RegEnumValueW(key, static_cast<DWORD>(values), name, &cch, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS) {
        ++values;
    }
    RegCloseKey(key);
    EXPECT_EQ(1000, values);
    for (const char* prefix : {"a", "b"}) {
        // Checks every seventh value, 0, 7 and so on to 497, which is 72 for each prefix; the
        // total above covers the rest.
        for (int i = 0; i < 500; i += 7) {
            std::string n = prefix + std::to_string(i);
            EXPECT_EQ(Wide(std::string(prefix) + "-" + std::to_string(i)), QueryText(TEXT("Software\\Shared"), Wide(n))) << n;
        }
    }
}

// Builds .reg text with values old0="value 0", old1="value 1" and so on. The tests recompute the
// same names and texts when they check that earlier data survived, so both sides must change
// together.
std::string SomeValues(int count) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Kept]\n";
    for (int i = 0; i < count; ++i) text += "\"old" + std::to_string(i) + "\"=\"value " + std::to_string(i) + "\"\n";
    return text;
}

TEST(RegistryProcesses, WriterKilledBeforeItsRenameLeavesTheOldHive) {
    TempDevice device;
    std::string initial = device.parent() + "/initial.reg";
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the import starts.
    std::ofstream(initial) << SomeValues(50);
    ASSERT_EQ(0, Reg(device, {"import", initial}).code);
    std::string hive = HostHiveFolder() + "/" + HostHiveFileName(HKEY_CURRENT_USER);
    // Kept as raw bytes, so the later comparison catches any rewrite, even one holding the same
    // values.
    std::string before = ReadHostFile(hive);

    // The writer creates this file when it reaches the pause before its rename, which lets the
    // kill land at a known point instead of a guessed one.
    std::string marker = device.parent() + "/paused";
    StartedProgram writer = Start(device, "tarvel-reg", {"add", "HKCU\\Kept", "/v", "new", "/d", "x", "/f"},
                                  device.parent() + "/w", {"TARVEL_TEST_HIVE_PAUSE=" + marker});
    // Polls up to 2000 times at 5 ms, about ten seconds in all, and stops as soon as the marker
    // exists.
    for (int i = 0; i < 2000 && !Exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Exists(marker)) << "the writer never reached its rename";
    // SIGKILL cannot be caught, so the writer gets no chance to clean up or release anything
    // itself.
    kill(writer.pid, SIGKILL);
    EXPECT_EQ(128 + SIGKILL, writer.WaitForExit());

    EXPECT_EQ(before, ReadHostFile(hive));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Wide("value " + std::to_string(i)), QueryText(TEXT("Kept"), Wide("old" + std::to_string(i))));
    EXPECT_EQ(u"<no value>", QueryText(TEXT("Kept"), u"new"));
    // Its lock died with it: the next writer goes through.
    ToolRun next = Reg(device, {"add", "HKCU\\Kept", "/v", "new", "/d", "y", "/f"});
    EXPECT_EQ(0, next.code) << next.err;
    EXPECT_EQ(u"y", QueryText(TEXT("Kept"), u"new"));
    EXPECT_EQ(0u, CountBadHives(HostHiveFolder()));
}

// Does what QueryText does, with the root as a parameter, because the next test reads from two
// roots.
std::u16string QueryIn(HKEY root, const std::u16string& subKey, const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    WCHAR buffer[128];
    DWORD cb = sizeof buffer;
    LONG status = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::u16string(buffer) : u"<no value>";
}

// One, two or three writers at once, on the disk's hive and on the status values' file, each killed
// at a random moment: every value whose call had returned is there, and so is everything before.
TEST(RegistryProcesses, WritersKilledAtRandomMomentsKeepEveryConfirmedValue) {
    TempDevice device;
    std::string initial = device.parent() + "/initial.reg";
    std::string stateValues = SomeValues(20);
    // The 22 characters replaced are exactly the length of HKEY_CURRENT_USER\Kept; a change to the
    // key in SomeValues needs a change here.
    stateValues.replace(stateValues.find("HKEY_CURRENT_USER\\Kept"), 22, "HKEY_LOCAL_MACHINE\\System\\State\\Kept");
    // The second block loses its first line, so the joined file has a single header followed by
    // both keys.
    std::ofstream(initial) << SomeValues(20) << stateValues.substr(stateValues.find('\n') + 1);
    ASSERT_EQ(0, Reg(device, {"import", initial}).code);
    struct Store {
        HKEY root;
        const char* key;  // as hive_writer takes it
        std::u16string subKey;
    } stores[] = {{HKEY_CURRENT_USER, "Kept", u"Kept"}, {HKEY_LOCAL_MACHINE, "HKLM\\System\\State\\Kept", u"System\\State\\Kept"}};
    // The fixed seed repeats the same sequence of delays, but where each kill lands still depends
    // on scheduling.
    std::mt19937 random(12345);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int kills = 0;
    // Runs at least 20 rounds however slow the machine is, then goes on up to 100 while the three
    // seconds last.
    for (int round = 0; round < 100 && (round < 20 || std::chrono::steady_clock::now() < deadline); ++round) {
        SCOPED_TRACE(round);
        const Store& store = stores[round % 2];
        std::string sub = "r" + std::to_string(round);
        std::vector<std::unique_ptr<StartedProgram>> writers;
        // Dividing by two first keeps the writer count independent of the store, which alternates
        // each round. Rounds 0 and 1 have one writer, 2 and 3 two, 4 and 5 three, and 6 starts
        // again at one, so both stores meet each count.
        int count = 1 + (round / 2) % 3;
        for (int w = 0; w < count; ++w) {
            std::string prefix = "w" + std::to_string(w) + "_";
            writers.push_back(std::make_unique<StartedProgram>(
                std::vector<std::string>{BinPath("hive_writer"), std::string(store.key) + "\\" + sub, prefix, "100000"},
                EnvironmentWith({"TARVEL_DEVICE=" + device.root()}),
                device.parent() + "/k" + std::to_string(w) + ".out", device.parent() + "/k" + std::to_string(w) + ".err"));
        }
        // Between 1 and just under 16 ms, so a kill may come during start-up or in the middle of a
        // save.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 15000));
        for (auto& writer : writers) {
            // About one kill in four is held back by up to 2 ms, so the remaining writers
            // sometimes run on after another has died.
            if (random() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
            kill(writer->pid, SIGKILL);
            // The process must be gone before its output and the hive are read, or it could still
            // be changing them.
            writer->WaitForExit();
            ++kills;
        }
        // Every index a writer printed had returned from its call, so it must be in the hive.
        std::u16string subKey = store.subKey + u"\\" + Wide(sub);
        for (int w = 0; w < count; ++w) {
            std::string prefix = "w" + std::to_string(w) + "_";
            std::istringstream lines(ReadHostFile(writers[w]->outFile));
            // Stays -1 when the writer was killed before printing anything, and the check below
            // then has nothing to look for.
            int last = -1;
            // Only the last index counts, as the writer goes upwards from 0. A number cut short by
            // the kill, such as 12 from 123, is only smaller, so it demands fewer values and never
            // one that was not confirmed.
            for (std::string line; std::getline(lines, line);) last = std::atoi(line.c_str());
            for (int i = 0; i <= last; ++i) {
                ASSERT_EQ(Wide(prefix + "-" + std::to_string(i)), QueryIn(store.root, subKey, Wide(prefix + std::to_string(i))));
            }
        }
        // Both stores are checked each round, since a writer on one must not harm the other.
        for (const Store& each : stores) {
            for (int i = 0; i < 20; ++i) {
                ASSERT_EQ(Wide("value " + std::to_string(i)), QueryIn(each.root, each.subKey, Wide("old" + std::to_string(i))));
            }
        }
        HKEY parent = nullptr;
        if (RegOpenKeyExW(store.root, store.subKey.c_str(), 0, 0, &parent) == ERROR_SUCCESS) {
            RegDeleteKeyW(parent, Wide(sub).c_str());  // the hive stays small, so each round is quick
            RegCloseKey(parent);
        }
    }
    EXPECT_GE(kills, 40);
    EXPECT_EQ(0u, CountBadHives(HostHiveFolder()));
    // The status values' file has a folder of its own, so damaged copies of it have to be counted
    // separately.
    std::string live = HostVolatileHivePath();
    EXPECT_EQ(0u, CountBadHives(live.substr(0, live.find_last_of('/'))));
}

TEST(RegistryProcesses, GarbledHiveFoundByTheToolIsKeptAndReplaced) {
    TempDevice device;
    std::string folder = HostHiveFolder();
    // No program has run for this device yet, so the folder is made here to hold the planted file.
    mkdir(folder.c_str(), 0700);
    std::string hive = folder + "/" + HostHiveFileName(HKEY_LOCAL_MACHINE);
    std::ofstream(hive) << "\x01\x02 not a registry file \xff\n";
    // The damaged hive must not stop the command: it exits with 0, reports on stderr where the old
    // file was kept, and saves the new value.
    ToolRun run = Reg(device, {"add", "HKLM\\Software\\Kinds", "/v", "x", "/t", "REG_DWORD", "/d", "7"});
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("kept as"));
    EXPECT_EQ(1u, CountBadHives(folder));
    // The new hive holds the added value and nothing else; no part of the damaged file is carried
    // over.
    EXPECT_EQ("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Kinds]\n\"x\"=dword:00000007\n",
              ReadHostFile(hive));
}

// Gives 0 for a path that cannot be read. A save that renames a new file into place changes the
// inode, because both files exist until the rename, so an unchanged number means the file was not
// replaced.
ino_t Inode(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The status values live in the device's runtime folder, set by the tool before any program runs
// and read by the next; the disk's hive never holds them, and one written by an earlier version
// gives them up at the next change.
TEST(RegistryProcesses, StatusValuesStayOffTheDisk) {
    TempDevice device;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the text getenv points to may be changed by the setenv and unsetenv calls
    // below.
    std::string savedRuntime = saved == nullptr ? "" : saved;
    std::string runtime = device.parent() + "/run";
    mkdir(runtime.c_str(), 0700);
    struct Row {
        const char* what;
        bool withRuntime;
        std::string folderStart;
    } rows[] = {
        {"XDG runtime folder", true, runtime + "/tarvel-"},
        {"no runtime folder", false, "/dev/shm/tarvel-" + std::to_string(getuid()) + "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a fresh device, so no hive is left over from the row before; the outer
        // device only lends its parent folder for the runtime folder.
        TempDevice each;
        if (row.withRuntime) {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::string disk = HostHiveFolder() + "/" + HostHiveFileName(HKEY_LOCAL_MACHINE);
        std::string live = HostVolatileHivePath();
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(0u, live.rfind(row.folderStart, 0)) << live;

        ASSERT_EQ(0, Reg(each, {"add", "HKLM\\System\\State\\Battery", "/v", "Main", "/t", "REG_DWORD", "/d", "5308416"}).code);
        ASSERT_EQ(0, Reg(each, {"add", "HKLM\\Software\\Kinds", "/v", "kept", "/d", "on disk"}).code);
        ino_t diskVersion = Inode(disk);
        ASSERT_EQ(0, Reg(each, {"add", "HKLM\\System\\State\\Phone", "/v", "Signal Strength Raw", "/t", "REG_DWORD", "/d", "3"}).code);
        EXPECT_EQ(diskVersion, Inode(disk)) << "a status value rewrote the disk's hive";
        EXPECT_EQ(std::string::npos, ReadHostFile(disk).find("State"));
        // Shows that the file was really read; the check for "State" above would also pass on
        // empty text.
        EXPECT_NE(std::string::npos, ReadHostFile(disk).find("Kinds"));
        EXPECT_NE(std::string::npos, ReadHostFile(live).find("\"Main\"=dword:00510000"));
        // Recursive, and started above the State key, so the status values must also turn up when
        // the query begins at a parent.
        ToolRun query = Reg(each, {"query", "HKLM\\System", "/s"});
        EXPECT_EQ(0, query.code);
        EXPECT_NE(std::string::npos, query.out.find("Main    REG_DWORD    0x510000")) << query.out;
        EXPECT_EQ("on disk", RegQueryText(each, "HKLM\\Software\\Kinds", "kept"));

        // An earlier version's hive with the values on the disk, and no runtime file yet.
        ASSERT_EQ(0, unlink(live.c_str()));
        std::ofstream(disk + ".other") << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\System\\State\\Battery]\n"
                                          "\"Main\"=dword:00200000\n\n[HKEY_LOCAL_MACHINE\\Software\\Kinds]\n\"kept\"=\"old\"\n";
        ASSERT_EQ(0, rename((disk + ".other").c_str(), disk.c_str()));
        // Nothing has been written since the swap, so the tool must still read status values from
        // the disk's hive when there is no live file.
        EXPECT_NE(std::string::npos, Reg(each, {"query", "HKLM\\System\\State\\Battery"}).out.find("0x200000"));
        // Writes a different status value than the one on the disk. Main has to move to the live
        // file all the same, or removing State from the disk would lose it.
        ASSERT_EQ(0, Reg(each, {"add", "HKLM\\System\\State\\Hardware", "/v", "WiFi", "/t", "REG_DWORD", "/d", "2"}).code);
        EXPECT_EQ(std::string::npos, ReadHostFile(disk).find("State"));
        // 0x00200000 is the value planted on the disk; 0x00510000 would be the one from the
        // deleted live file.
        EXPECT_NE(std::string::npos, ReadHostFile(live).find("\"Main\"=dword:00200000"));
        EXPECT_EQ("old", RegQueryText(each, "HKLM\\Software\\Kinds", "kept"));
    }
    // Tells an unset variable from an empty one, so later tests in this process find the same
    // state as before.
    if (saved != nullptr) {
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
