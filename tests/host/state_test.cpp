// The host's status sources: what a machine's /sys says, in the platform's encodings, and
// values written to the hive only when they change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "platform/host/internal/state.h"
#include "platform/host/testing.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

namespace fs = std::filesystem;

// A made-up /sys with only the files the sources read.
struct FakeSys {
    fs::path root;
    explicit FakeSys(const std::string& parent) : root(fs::path(parent) / "sys") { fs::create_directories(root); }
    // Replaces the whole file, so a second call with the same name is how a test changes a
    // reading. The stream is a temporary that closes at the end of its statement, so the content
    // is there for the next read.
    void Write(const std::string& relative, const std::string& content) const {
        fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content << "\n";
    }
    // An empty capacity writes no capacity file; it does not remove one that an earlier call
    // wrote.
    void Supply(const std::string& name, const std::string& type, const std::string& capacity) const {
        Write("class/power_supply/" + name + "/type", type);
        if (!capacity.empty()) Write("class/power_supply/" + name + "/capacity", capacity);
    }
    void Rfkill(const std::string& name, const std::string& type, int soft, int hard) const {
        Write("class/rfkill/" + name + "/type", type);
        Write("class/rfkill/" + name + "/soft", std::to_string(soft));
        Write("class/rfkill/" + name + "/hard", std::to_string(hard));
    }
    // A wireless interface is marked by a directory of that name, not by a file's content. Passing
    // false later leaves the mark in place.
    void Interface(const std::string& name, const std::string& operstate, const std::string& flags, bool wireless) const {
        Write("class/net/" + name + "/operstate", operstate);
        Write("class/net/" + name + "/flags", flags);
        if (wireless) fs::create_directories(root / ("class/net/" + name + "/wireless"));
    }
    // Starts from a fresh record each time, so nothing from an earlier reading can carry over into
    // the next.
    HostStatusValues Read() const {
        HostStatusValues values;
        HostReadStatusValues(root.string(), &values);
        return values;
    }
};

// The percentage sits in the upper 16 bits: 81 is stored as 81 * 65536 = 5308416. A capacity above
// 100 is cut to 100, and a machine on mains without a battery reads as 100.
TEST(StateSources, BatteryFromTheFirstBatterySupply) {
    struct Case {
        const char* capacity;
        bool mainsOnly;
        DWORD percent;
    } cases[] = {{"81", false, 81}, {"0", false, 0}, {"100", false, 100}, {"130", false, 100}, {"", true, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        TempDevice device;
        FakeSys sys(device.parent());
        sys.Supply("AC", "Mains", "");
        if (!c.mainsOnly) sys.Supply("BAT0", "Battery", c.capacity);
        EXPECT_EQ(sys.Read().batteryMain, c.percent << 16);
    }
}

// A mouse's or a headset's battery (scope Device) is not the machine's.
TEST(StateSources, OnlyBatteriesOfTheSystemCount) {
    struct Supply {
        const char* name;
        const char* scope;  // none: no scope file, as older kernels and most batteries have
        const char* capacity;
    };
    // A supply counts if its scope is System or if it has no scope file. With Device or Unknown it
    // is passed over, and if none is left the result is 100, as without a battery.
    struct Case {
        const char* what;
        std::vector<Supply> supplies;
        DWORD percent;
    } cases[] = {
        {"a mouse only", {{"hid-mouse-battery", "Device", "35"}}, 100},
        {"a mouse and the machine", {{"hid-mouse-battery", "Device", "35"}, {"BAT0", "System", "81"}}, 81},
        {"a headset and no scope", {{"headset", "Device", "20"}, {"BAT1", nullptr, "64"}}, 64},
        {"an unknown scope", {{"BAT0", "Unknown", "50"}}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDevice device;
        FakeSys sys(device.parent());
        for (const Supply& supply : c.supplies) {
            sys.Supply(supply.name, "Battery", supply.capacity);
            // A null scope must leave the file out altogether; an empty file would be a different
            // case.
            if (supply.scope != nullptr) sys.Write(std::string("class/power_supply/") + supply.name + "/scope", supply.scope);
        }
        EXPECT_EQ(sys.Read().batteryMain, c.percent << 16);
    }
}

TEST(StateSources, RadiosAndInterfaces) {
    TempDevice device;
    FakeSys sys(device.parent());
    HostStatusValues none = sys.Read();
    EXPECT_EQ(none.bluetooth, 0u);
    EXPECT_EQ(none.wifi, 0u);
    EXPECT_EQ(none.connections, 0u);
    EXPECT_EQ(none.signalRaw, 0u);
    EXPECT_TRUE(none.operatorName.empty());

    // A soft block leaves the radio present but off, which reads as 8. Once unblocked below it
    // reads as 9, so the lowest bit is the one that says it is on.
    sys.Rfkill("rfkill0", "bluetooth", 1, 0);
    sys.Interface("lo", "unknown", "0x49", false);
    sys.Interface("wlan0", "down", "0x1003", true);
    // This is the one connection counted in the first reading: wlan0 is down and lo is left out.
    sys.Interface("eth0", "up", "0x1003", false);
    HostStatusValues some = sys.Read();
    EXPECT_EQ(some.bluetooth, 8u) << "present, blocked";
    EXPECT_EQ(some.wifi, 1u) << "a radio, not connected";
    EXPECT_EQ(some.connections, 1u) << "loopback is not a connection";

    sys.Rfkill("rfkill0", "bluetooth", 0, 0);
    sys.Rfkill("rfkill1", "wlan", 0, 0);
    // Connecting adds 2 to the 1 for the radio, giving 3. The connections are then eth0, wlan0 and
    // the tunnel.
    sys.Interface("wlan0", "up", "0x1043", true);
    sys.Interface("tun0", "unknown", "0x10d1", false);  // a tunnel: up and running, state unknown
    HostStatusValues all = sys.Read();
    EXPECT_EQ(all.bluetooth, 9u);
    EXPECT_EQ(all.wifi, 3u);
    EXPECT_EQ(all.connections, 3u);

    // The soft switch stays at 0 here, so the hard one alone must take away the radio's 1 that a
    // merely disconnected interface keeps.
    sys.Rfkill("rfkill1", "wlan", 0, 1);
    sys.Interface("wlan0", "down", "0x1003", true);
    EXPECT_EQ(sys.Read().wifi, 0u) << "hard-blocked";
}

DWORD ReadDword(HKEY root, const WCHAR* path, const WCHAR* name) {
    // Begins at a value no test expects, because several expected values are 0 and a read that set
    // nothing would otherwise pass for one of them.
    DWORD value = 0xDEAD;
    RegistryGetDWORD(root, path, name, &value);
    return value;
}

// A missing file gives 0, since the record starts zeroed and the result of stat is not checked.
// The hive test uses this to show that a file was not created.
ino_t FileInode(const std::string& path) {
    struct stat info = {};
    stat(path.c_str(), &info);
    return info.st_ino;
}

ino_t HiveInode(HKEY root) { return FileInode(HostHiveFolder() + "/" + HostHiveFileName(root)); }

TEST(StateSources, HiveIsWrittenOnlyWhereAValueChanged) {
    TempDevice device;
    HostStatusValues values = {81u << 16, 9, 3, 2, 0, u""};
    HostWriteStatusValues(values, u"2026-12-22 10:41");
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main"), 81u << 16);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Bluetooth"), 9u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"WiFi"), 3u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Connections", u"Count"), 2u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Signal Strength Raw"), 0u);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides", u"Mode"), 0u);
    WCHAR time[32] = {};
    ASSERT_TRUE(SUCCEEDED(RegistryGetString(HKEY_LOCAL_MACHINE, u"System\\State\\DateTime", u"Time", time, 32)));
    EXPECT_EQ(std::u16string(time), u"2026-12-22 10:41");

    // The same values again: no hive is saved (a save replaces the file by rename). The status
    // values are kept off the disk.
    EXPECT_EQ(0u, HiveInode(HKEY_LOCAL_MACHINE));
    // A save puts a new file under the old name, so comparing inode numbers shows whether one took
    // place, even if the content came out the same.
    ino_t machine = FileInode(HostVolatileHivePath());
    // Without a file here, the later comparison would match 0 with 0 and prove nothing.
    ASSERT_NE(0u, machine);
    ino_t user = HiveInode(HKEY_CURRENT_USER);
    HostWriteStatusValues(values, u"2026-12-22 10:41");
    EXPECT_EQ(FileInode(HostVolatileHivePath()), machine);
    EXPECT_EQ(HiveInode(HKEY_CURRENT_USER), user);

    // A ring mode set by hand stays; a changed minute is written.
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides", 0, NULL, 0,
                              KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    DWORD vibrate = 1;
    RegSetValueExW(key, u"Mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&vibrate), sizeof vibrate);
    RegCloseKey(key);
    // Only the minute differs from the last call. Mode is not part of the values passed in: it is
    // set to 0 when absent and left alone once it exists.
    HostWriteStatusValues(values, u"2026-12-22 10:42");
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides", u"Mode"), 1u);
    EXPECT_NE(FileInode(HostVolatileHivePath()), machine);
    EXPECT_EQ(0u, HiveInode(HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(SUCCEEDED(RegistryGetString(HKEY_LOCAL_MACHINE, u"System\\State\\DateTime", u"Time", time, 32)));
    EXPECT_EQ(std::u16string(time), u"2026-12-22 10:42");
}

// A plain window for the hive's change notes.
HWND NoteWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"StateTestWindow";
    RegisterClassW(&windowClass);
    // Created without WS_VISIBLE, so a test that needs the window on screen has to show it itself.
    return CreateWindowExW(0, u"StateTestWindow", u"", WS_POPUP, 0, 0, 240, 320, NULL, NULL, NULL, NULL);
}

// Scripted runs and tests have a virtual clock: the host's own values must not leak into them.
TEST(StateSources, NothingIsReadFromTheHostUnderTheVirtualClock) {
    TempDevice device;
    // Cleared before the host starts, so a setting inherited from the shell cannot turn the host's
    // own values on.
    unsetenv("TARVEL_STATE");
    HostStartTest(device.root());
    HWND window = NoteWindow();
    HREGNOTIFY notify = NULL;
    ASSERT_TRUE(SUCCEEDED(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main", window,
                                               WM_USER + 99, 8, NULL, &notify)));
    HostPumpMessages();
    DWORD value = 0;
    // The read itself must fail: the value has to be absent, not merely 0.
    EXPECT_FALSE(SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main", &value)));
    RegistryCloseNotification(notify);
    DestroyWindow(window);
}

// A /sys of another root has no kernel events: its slow poll brings a change. While the program's
// window is minimised nothing is read; shown again, the change is there at once.
TEST(StateSources, AFakeSysIsPolledAndAHiddenWindowCatchesUpWhenShown) {
    TempDevice device;
    FakeSys sys(device.parent());
    sys.Supply("BAT0", "Battery", "81");
    // The three variables are set before the host starts, and the fake battery already exists, so
    // the first reading can find 81.
    setenv("TARVEL_STATE", "host", 1);
    setenv("TARVEL_SYS_ROOT", sys.root.c_str(), 1);
    setenv("TARVEL_STATE_POLL_MS", "20", 1);
    HostStartTest(device.root());
    HWND window = NoteWindow();
    ShowWindow(window, SW_SHOW);
    HREGNOTIFY notify = NULL;
    ASSERT_TRUE(SUCCEEDED(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main", window,
                                               WM_USER + 99, 8, NULL, &notify)));
    // If the value is missing, ReadDword gives 0xDEAD, which shifts down to 0 and matches none of
    // the percentages used here.
    auto battery = [] { return ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main") >> 16; };
    EXPECT_EQ(battery(), 81u);
    // Pumps the loop until the battery reads `percent` or `ms` have passed.
    auto pumpUntil = [&](DWORD percent, int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (battery() != percent && std::chrono::steady_clock::now() < deadline) {
            HostPumpMessages();
            // A pause shorter than the 20 ms poll keeps the loop from spinning without missing a
            // change for long.
            usleep(5 * 1000);
        }
        // Returns the last reading rather than a success flag, so a timeout reports the value that
        // was actually there.
        return battery();
    };
    sys.Supply("BAT0", "Battery", "42");
    EXPECT_EQ(pumpUntil(42, 3000), 42u);

    ShowWindow(window, SW_MINIMIZE);
    sys.Supply("BAT0", "Battery", "30");
    // Here the timeout is the expected outcome: 300 ms covers about fifteen polls of 20 ms, and
    // the old 42 must outlast them.
    EXPECT_EQ(pumpUntil(30, 300), 42u) << "read while minimised";
    ShowWindow(window, SW_RESTORE);
    // No messages are pumped between the restore and this read, so ShowWindow itself has to bring
    // the value up to date.
    EXPECT_EQ(battery(), 30u) << "not caught up when shown";
    // And polled again from then on.
    sys.Supply("BAT0", "Battery", "12");
    EXPECT_EQ(pumpUntil(12, 3000), 12u);

    RegistryCloseNotification(notify);
    DestroyWindow(window);
    // The environment belongs to the whole process, so tests that run later would otherwise start
    // with this fake root and its fast poll.
    unsetenv("TARVEL_STATE");
    unsetenv("TARVEL_SYS_ROOT");
    unsetenv("TARVEL_STATE_POLL_MS");
}

}  // namespace
