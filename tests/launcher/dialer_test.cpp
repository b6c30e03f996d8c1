// The companion dialer: its current service and title through the real registry and its change
// notification, and where its executable is looked for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "launcher_harness.h"
#include "tests/support/temp_device.h"
#include "platform/host/testing.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/catalogue/launching.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/navigation.h"

namespace {

// Creates the key when it does not exist yet, so a test can write the first value of a key without
// preparing it. A failed ASSERT_EQ returns from this helper alone; the test that called it runs
// on.
void SetValue(HKEY root, const WCHAR* key, const WCHAR* name, const std::string& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), ERROR_SUCCESS);
    std::u16string text = Wide(value);
    // The registry takes the size in bytes with the terminator counted: "sip" is (3 + 1) * 2 = 8
    // bytes.
    RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(handle);
}

// Failed lookups come back as marker texts, so a test can tell an absent key from an absent value,
// and both from a value that is an empty string.
std::string GetValue(HKEY root, const WCHAR* key, const WCHAR* name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return "<no key>";
    WCHAR text[128] = {};
    // One character is held back from the size, so the zeroed last element still ends the text
    // when the stored value carries no terminator.
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    LONG status = RegQueryValueExW(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? Narrow(text) : "<missing>";
}

void SetDialer(const WCHAR* name, const std::string& value) { SetValue(HKEY_CURRENT_USER, DIALER_KEY, name, value); }

class DialerTest : public ::testing::Test {
protected:
    TempDevice device;
    void SetUp() override { HostStartTest(device.root()); }
    // Value names count from 1 while the "service" value counts from 0: service "1" selects
    // service2title, "Internet call". The titles array has three entries, so count must not exceed
    // 3.
    void DefineServices(int count) {
        const char* titles[] = {"Cellular", "Internet call", "Office line"};
        for (int k = 1; k <= count; ++k) {
            SetDialer(Wide("service" + std::to_string(k) + "type").c_str(), "sip");
            SetDialer(Wide("service" + std::to_string(k) + "title").c_str(), titles[k - 1]);
        }
    }
};

TEST_F(DialerTest, TapsCycleTheServicesAndTheTitleFollowsTheNotification) {
    DefineServices(3);
    // Written before the launcher starts, because the first title is expected straight after the
    // start. StartLauncher starts the host again on the same device folder, and the test relies on
    // the values outlasting that.
    SetDialer(u"service", "0");
    HWND window = StartLauncher(device.root(), "");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Narrow(dialerServiceTitle), "Cellular");
    EXPECT_EQ(dialerPresent, 1);

    // With three services the taps go 0, 1, 2 and back to 0; the fourth step shows that cycling
    // goes on after the wrap.
    struct Step {
        const char* service;
        const char* title;
    } steps[] = {{"1", "Internet call"}, {"2", "Office line"}, {"0", "Cellular"}, {"1", "Internet call"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.service);
        PostMessageW(window, WM_COMMAND, CMD_DIALER_SERVICES, 0);
        HostPumpMessages();
        // The new number is expected in the registry as soon as the command has been handled. The
        // title is compared only after HostAdvance, since it follows from the change notification
        // and not from the command itself.
        EXPECT_EQ(GetValue(HKEY_CURRENT_USER, DIALER_KEY, u"service"), step.service);
        HostAdvance(20);
        EXPECT_EQ(Narrow(dialerServiceTitle), step.title);
    }
    DestroyWindow(window);
}

// Calls the two read functions directly, without a window. Presence turns on the number of
// services defined: one gives 0, two or three give 1, whatever the "service" value says.
TEST_F(DialerTest, TitleAndPresenceFromTheValues) {
    struct Row {
        const char* what;
        int services;
        const char* service;  // nullptr: missing
        const char* title;
        BYTE present;
    } rows[] = {
        {"service 1 names the second title", 3, "1", "Internet call", 1},
        {"a word without digits is service 0", 2, "first", "Cellular", 1},
        {"only service 1: not present, the title still shown", 1, "0", "Cellular", 0},
        {"no service value: no title", 2, nullptr, "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets its own device, or values would leak from row to row: the last row needs
        // "service" to be missing, and the row before it writes "0".
        TempDevice fresh;
        HostStartTest(fresh.root());
        DefineServices(row.services);
        if (row.service != nullptr) SetDialer(u"service", row.service);
        ReadServiceTitle();
        EXPECT_EQ(Narrow(dialerServiceTitle), row.title);
        EXPECT_EQ(ReadDialerPresent() ? 1 : 0, row.present);
    }
}

TEST_F(DialerTest, NoServiceValueMeansNoSwitching) {
    DefineServices(2);
    // The old text makes the check meaningful: an empty title afterwards proves that NextService
    // cleared it.
    CopyText(dialerServiceTitle, u"stale");
    NextService();
    EXPECT_EQ(Narrow(dialerServiceTitle), "");
    // "<missing>" and not "<no key>": DefineServices has created the key, and NextService must not
    // add a "service" value to it.
    EXPECT_EQ(GetValue(HKEY_CURRENT_USER, DIALER_KEY, u"service"), "<missing>");
}

// The launcher's own folder's parent holds the dialer's folder when no install key names one.
TEST_F(DialerTest, FindDialerLooksBesideTheLaunchersFolder) {
    WCHAR module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::u16string own = module;
    std::u16string programFolder = own.substr(0, own.rfind(u'\\'));
    std::u16string expected = programFolder.substr(0, programFolder.rfind(u'\\') + 1) + u"Callisk\\Callisk.exe";

    WCHAR path[MAX_PATH];
    // No file is there yet, so the result is FALSE, but the path is still filled in with the place
    // that was looked at. Writing the file changes only the result of the second call.
    EXPECT_FALSE(FindDialer(path));
    EXPECT_EQ(Narrow(path), Narrow(expected.c_str()));

    std::string host = HostPath(expected.c_str());
    WriteHostFile(host, "#!/bin/sh\n");
    EXPECT_TRUE(FindDialer(path));
    EXPECT_EQ(Narrow(path), Narrow(expected.c_str()));
}

TEST_F(DialerTest, FindDialerFollowsTheInstallKey) {
    WriteHostFile(device.Path("Storage/Dialer/Callisk.exe"), "#!/bin/sh\n");
    // The folder is stored without a closing backslash; FindDialer has to add it along with the
    // file name.
    SetValue(HKEY_LOCAL_MACHINE, DIALER_INSTALL_KEY, u"InstallDir", "\\Storage\\Dialer");
    WCHAR path[MAX_PATH];
    EXPECT_TRUE(FindDialer(path));
    EXPECT_EQ(Narrow(path), "\\Storage\\Dialer\\Callisk.exe");
}

TEST_F(DialerTest, AnInstallKeyWithoutAFolderNamesNoDialer) {
    // A dialer beside the launcher is not used when the install key exists but says nothing.
    WCHAR module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::u16string own = module;
    std::u16string programFolder = own.substr(0, own.rfind(u'\\'));
    WriteHostFile(HostPath((programFolder.substr(0, programFolder.rfind(u'\\') + 1) + u"Callisk\\Callisk.exe").c_str()),
               "#!/bin/sh\n");
    // Writing any value creates the key, which leaves InstallDir absent from a key that exists.
    SetValue(HKEY_LOCAL_MACHINE, DIALER_INSTALL_KEY, u"Other", "x");
    WCHAR path[MAX_PATH];
    EXPECT_FALSE(FindDialer(path));
}

}  // namespace

namespace {

// A device program that leaves a marker file when it runs.
void WriteMarkerProgram(const std::string& hostPath, const std::string& marker) {
    // The single quotes keep a marker path with spaces in one piece; a path that itself holds a
    // single quote would break the script.
    WriteHostFile(hostPath, "#!/bin/sh\necho started > '" + marker + "'\n");
    // The script needs its execute bit before it can be started as a program.
    std::filesystem::permissions(hostPath, std::filesystem::perms::owner_all);
}

// The started program is a process of its own, so its marker may appear some time after the
// command was handled. Polls every 10 ms, 500 times at most, which is about 5 seconds, and looks
// once more at the end.
bool WaitForMarker(const std::string& marker) {
    for (int i = 0; i < 500 && !FileExists(marker); ++i) usleep(10000);
    return FileExists(marker);
}

TEST_F(DialerTest, TheTalkCommandStartsTheDialerOrElseThePhoneProgram) {
    std::string phoneMarker = device.parent() + "/phone-started";
    std::string dialerMarker = device.parent() + "/dialer-started";
    WriteMarkerProgram(device.Path("Windows/cprog.exe"), phoneMarker);
    HWND window = StartLauncher(device.root(), "");
    ASSERT_NE(window, nullptr);

    PostMessageW(window, WM_COMMAND, CMD_START_DIALER, 0);
    HostPumpMessages();
    EXPECT_TRUE(WaitForMarker(phoneMarker));
    EXPECT_FALSE(FileExists(dialerMarker));

    // Without this removal the second half could not tell a new start of the phone program from
    // the first one.
    std::filesystem::remove(phoneMarker);
    // No install key is set in this test, so the dialer is found through the folder beside the
    // launcher's own.
    WriteMarkerProgram(device.Path("Program Files/Callisk/Callisk.exe"), dialerMarker);
    PostMessageW(window, WM_COMMAND, CMD_START_DIALER, 0);
    HostPumpMessages();
    EXPECT_TRUE(WaitForMarker(dialerMarker));
    EXPECT_FALSE(FileExists(phoneMarker));
    DestroyWindow(window);
    HostPumpMessages();
}

// The cache still lists a shortcut that was deleted since: the shell finds nothing to open, and the
// launcher stays on its page with the selection cleared.
TEST_F(DialerTest, AShortcutDeletedAfterTheCacheWasWrittenOpensNothing) {
    // Called for its side effect: it creates the program folder that the cache file goes into. The
    // returned path is not needed.
    CacheFile(u"sApps.dat");
    std::string folder = CategoryFolder("Applications");
    WriteShortcut(folder, "Gone.lnk");
    HWND window = StartLauncher(device.root(), "");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(itemStore.count, 1);
    // The record is already in the store, so deleting the file now leaves the page listing a
    // shortcut that no longer exists.
    std::filesystem::remove(folder + "/Gone.lnk");
    selectedIndex = 0;
    PostMessageW(window, WM_COMMAND, CMD_ACTIVATE_ITEM, 0);
    HostPumpMessages();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(navDepth, 1);
    EXPECT_EQ(CurrentFrame()->category, 2);
    EXPECT_EQ(itemStore.count, 1);
    EXPECT_EQ(selectedIndex, -1);
    DestroyWindow(window);
    HostPumpMessages();
}

}  // namespace
