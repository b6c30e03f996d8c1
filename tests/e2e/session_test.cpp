// The device's homes as real processes on one device: tarvel-session (and the tarvel command) lays
// the device out and starts the launcher, starts it again after the settings program's window has
// ended and after a crash, lets a launcher that quits by itself end the session, and ends with its
// launcher on SIGTERM. On an X display without a window manager the launcher covers the screen, and
// a minimise leaves it drawn. A second tarvel hands its command line over and ends at once; the
// device tool runs before a start only when something it reads has changed; tarvel-settings brings
// back a launcher that had no home.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/internal/ipc.h"
#include "tests/support/displays.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"
#include "win32.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string SESSION = BinPath("tarvel-session");
const std::string TARVEL = BinPath("tarvel");

// The processes of a name ("Tarvel.exe", "tarvel") that a process started, or that came to it.
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(" + name + ")") == std::string::npos) continue;
        char state;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z')
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// The launchers that a process started: children named Tarvel.exe.
std::vector<pid_t> LaunchersOf(pid_t parent) { return ChildrenNamed(parent, "Tarvel.exe"); }

// This process's environment on an X display, for a device.
std::vector<std::string> OnDisplay(const XServer& x, const TempDevice& device, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> environment = Without(DeviceEnvironment(device, extra), {"TARVEL_VIDEO"});
    return x.Environment(environment);
}

class SessionTest : public ::testing::Test {
protected:
    TempDevice device;

    void SetUp() override { HostStartMessaging(); }
    void TearDown() override { HostStopMessaging(); }

    static bool Shown(const char16_t* className) { return FindWindowW(className, nullptr) != nullptr; }
    // Polls every 20 ms until `ready` holds; the time it took, or -1 after `limitMs`.
    template <typename Ready>
    static long WaitUntil(Ready ready, long limitMs) {
        auto start = Clock::now();
        for (;;) {
            if (ready()) {
                return static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            }
            if (Clock::now() - start > std::chrono::milliseconds(limitMs)) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The one launcher the session runs, once its window is up.
    pid_t RunningLauncher(const StartedProgram& session, pid_t notThis = 0) {
        pid_t launcher = 0;
        WaitUntil(
            [&] {
                std::vector<pid_t> launchers = LaunchersOf(session.pid);
                launcher = launchers.size() == 1 && launchers[0] != notThis ? launchers[0] : 0;
                return launcher && Shown(u"Tarvel");
            },
            10000);
        return launcher;
    }
};

TEST_F(SessionTest, EndingSettingsBringsTheLauncherBackWithinASecond) {
    StartedProgram session({SESSION}, DeviceEnvironment(device));
    pid_t first = RunningLauncher(session);
    ASSERT_GT(first, 0);
    // The session laid the device out before the start.
    EXPECT_FALSE(device.ReadFile("Program Files/Tarvel/english.lng").empty());

    std::string script = WriteScript(device, "settings.txt", "sleep 1200\nquit\n");
    StartedProgram settings({device.Path("Program Files/Tarvel/Settings.exe")},
                            DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}));
    // Settings closes the launcher, and the home leaves it closed while Settings is up.
    EXPECT_GE(WaitUntil([&] { return LaunchersOf(session.pid).empty(); }, 5000), 0);
    EXPECT_TRUE(Shown(u"Tarvel Settings"));
    EXPECT_FALSE(Shown(u"Tarvel"));

    ASSERT_EQ(settings.WaitForExit(), 0);
    long back = WaitUntil([&] { return Shown(u"Tarvel"); }, 5000);
    EXPECT_GE(back, 0);
    EXPECT_LE(back, 1000);
    EXPECT_EQ(LaunchersOf(session.pid).size(), 1u);
}

TEST_F(SessionTest, ACrashedLauncherIsStartedAgain) {
    for (const std::string& home : {SESSION, TARVEL}) {
        SCOPED_TRACE(home);
        std::string err = device.parent() + "/home.err";
        // A crash ends the launcher by its signal, which a sanitizer's own handler would make an exit.
        std::vector<std::string> environment;
        for (const std::string& entry : DeviceEnvironment(device))
            environment.push_back(entry.rfind("ASAN_OPTIONS=", 0) == 0 ? entry + ":handle_segv=0" : entry);
        StartedProgram session({home}, environment, "", err);
        for (int signal : {SIGSEGV, SIGKILL}) {
            SCOPED_TRACE(signal);
            pid_t launcher = RunningLauncher(session);
            ASSERT_GT(launcher, 0);
            kill(launcher, signal);
            pid_t again = RunningLauncher(session, launcher);
            EXPECT_GT(again, 0) << ReadHostFile(err);
            EXPECT_NE(again, launcher);
        }
        EXPECT_NE(ReadHostFile(err).find("signal"), std::string::npos);
        kill(session.pid, SIGTERM);
        EXPECT_EQ(session.WaitForExit(10), 0);
    }
}

TEST_F(SessionTest, ALauncherThatQuitsByItselfEndsTheSession) {
    std::string script = WriteScript(device, "quit.txt", "wait 100\nquit\n");
    StartedProgram session({SESSION}, DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}));
    EXPECT_EQ(session.WaitForExit(20), 0);
}

TEST_F(SessionTest, SigtermEndsTheSessionWithItsLauncher) {
    StartedProgram session({SESSION}, DeviceEnvironment(device));
    pid_t launcher = RunningLauncher(session);
    ASSERT_GT(launcher, 0);
    kill(session.pid, SIGTERM);
    // Sooner than the 5 s after which a launcher that ignores SIGTERM is killed.
    EXPECT_EQ(session.WaitForExit(3), 0);
    EXPECT_NE(kill(launcher, 0), 0);
    EXPECT_FALSE(Shown(u"Tarvel"));
}

// 720 x 1280 with the status strip: strip 0-48 (its clock follows the host), tabs from 1160.
TEST_F(SessionTest, OnAnUnmanagedXScreenTheLauncherCoversItAndSurvivesSettingsAndAMinimise) {
    const int width = 720, height = 1280, belowStatus = 48;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    std::string tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
    auto headless = [&](const std::string& steps, const std::string& name) {
        std::string capture = device.parent() + "/" + name;
        std::string script = WriteScript(device, name + ".txt", steps + "wait 1000\ncapture " + capture + "\nquit\n");
        EXPECT_EQ(RunProgram({tarvel}, DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script, "TARVEL_SCREEN=720x1280"})), 0);
        return ReadPicture(capture);
    };
    Picture applications = headless("", "applications.png");
    Picture multimedia = headless("tap 216 1220\n", "multimedia.png");
    ASSERT_EQ(applications.width, width);

    XServer x(width, height);
    ASSERT_FALSE(x.display().empty());
    std::vector<std::string> environment = Without(DeviceEnvironment(device), {"TARVEL_VIDEO"});
    environment = x.Environment(environment);
    auto drawn = [&](const Picture& expected) {
        return WaitUntil(
            [&] {
                Picture shot = x.Screenshot();
                if (shot.width != width || shot.height != height) return false;
                for (int y = belowStatus; y < height; ++y)
                    if (!shot.RowsEqual(y, expected, y)) return false;
                return true;
            },
            10000) >= 0;
    };
    auto click = [&](int px, int py) {
        return RunProgram({"/usr/bin/xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "1"},
                          environment, 10);
    };

    StartedProgram session({SESSION}, environment, "", device.parent() + "/session.err");
    // The whole screen at zoom 1, drawn as a headless run of that screen draws it.
    EXPECT_TRUE(drawn(applications)) << ReadHostFile(device.parent() + "/session.err");

    // Settings closes the launcher; once Settings has gone the home brings it back.
    std::string script = WriteScript(device, "settings.txt", "sleep 1200\nquit\n");
    StartedProgram settings({device.Path("Program Files/Tarvel/Settings.exe")},
                            x.Environment(DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script})));
    EXPECT_GE(WaitUntil([&] { return LaunchersOf(session.pid).empty(); }, 5000), 0);
    ASSERT_EQ(settings.WaitForExit(), 0);
    long back = WaitUntil([&] { return Shown(u"Tarvel"); }, 5000);
    EXPECT_GE(back, 0);
    EXPECT_LE(back, 1000);
    EXPECT_TRUE(drawn(applications));

    // A tap on the status strip minimises the launcher; with nothing to take its place it is
    // shown again, drawn, and still answers taps.
    EXPECT_EQ(click(360, 24), 0);
    EXPECT_TRUE(drawn(applications));
    EXPECT_EQ(click(216, 1220), 0);
    EXPECT_TRUE(drawn(multimedia));
    EXPECT_EQ(LaunchersOf(session.pid).size(), 1u);
}

// What a user runs: `tarvel` on a display keeps its launcher as the session does.
TEST_F(SessionTest, UnderTarvelEndingSettingsBringsTheLauncherBackWithinASecond) {
    XServer x(480, 640);
    ASSERT_FALSE(x.display().empty());
    std::string err = device.parent() + "/tarvel.err";
    StartedProgram tarvel({TARVEL}, OnDisplay(x, device), "", err);
    ASSERT_GT(RunningLauncher(tarvel), 0) << ReadHostFile(err);

    std::string script = WriteScript(device, "settings.txt", "sleep 1200\nquit\n");
    StartedProgram settings({device.Path("Program Files/Tarvel/Settings.exe")},
                            OnDisplay(x, device, {"TARVEL_SCRIPT=" + script}));
    EXPECT_GE(WaitUntil([&] { return LaunchersOf(tarvel.pid).empty(); }, 5000), 0);
    ASSERT_EQ(settings.WaitForExit(), 0);
    long back = WaitUntil([&] { return Shown(u"Tarvel"); }, 5000);
    EXPECT_GE(back, 0);
    EXPECT_LE(back, 1000);
    EXPECT_EQ(LaunchersOf(tarvel.pid).size(), 1u) << ReadHostFile(err);
}

// A second `tarvel` gives its command line to the launcher on the screen and ends at once, leaving
// no home and no launcher of its own behind.
TEST_F(SessionTest, ASecondTarvelHandsOverAndLeavesNothingRunning) {
    XServer x(240, 320);
    ASSERT_FALSE(x.display().empty());
    StartedProgram first({TARVEL}, OnDisplay(x, device));
    pid_t launcher = RunningLauncher(first);
    ASSERT_GT(launcher, 0);
    // The page as it settles (rows below the status strip, whose clock moves).
    auto page = [&] {
        Picture shot = x.Screenshot();
        std::vector<std::string> rows;
        for (int y = 40; y < 280 && y < shot.height; ++y) {
            std::string row;
            for (int px = 0; px < shot.width; ++px) row += std::to_string(shot.At(px, y)) + ",";
            rows.push_back(row);
        }
        return rows;
    };
    std::vector<std::vector<std::string>> shots{page()};
    EXPECT_GE(WaitUntil([&] {
                  shots.push_back(page());
                  return !shots.back().empty() && shots.back() == shots[shots.size() - 2];
              }, 10000), 0);
    std::vector<std::string> applications = shots.back();

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    auto started = Clock::now();
    StartedProgram second({TARVEL, "-system"}, OnDisplay(x, device));
    EXPECT_EQ(second.WaitForExit(5), 16);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
    // Nothing it started was left to come to this process.
    std::vector<pid_t> left = LaunchersOf(getpid()), homes = ChildrenNamed(getpid(), "tarvel");
    homes.erase(std::remove(homes.begin(), homes.end(), first.pid), homes.end());
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(homes.empty());
    for (pid_t orphan : left) kill(orphan, SIGKILL);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(LaunchersOf(first.pid), std::vector<pid_t>{launcher});
    // The first launcher took the command line: it shows System Tools.
    EXPECT_GE(WaitUntil([&] { return page() != applications; }, 5000), 0);
}

// The device tool runs before a start only when something that it reads has changed since its last
// whole run. The tool beside a copy of `tarvel` notes each run and is the build's tool.
TEST_F(SessionTest, TheDeviceToolRunsOnlyWhenSomethingItReadsChanged) {
    namespace fs = std::filesystem;
    std::string bin = device.parent() + "/bin", runs = device.parent() + "/tool-runs.txt";
    fs::create_directories(bin);
    fs::copy_file(TARVEL, bin + "/tarvel");
    WriteHostFile(bin + "/tarvel-device",
                  "#!/bin/sh\necho run >> '" + runs + "'\nexec '" + BinPath("tarvel-device") + "' \"$@\"\n", true);
    std::string assets = device.parent() + "/assets", data = device.parent() + "/data";
    fs::create_directories(assets);
    for (const char* file : {"default.png", "english.lng", "deutsch.lng"})
        fs::copy_file(std::string(TARVEL_SOURCE_DIR) + "/assets/" + file, assets + "/" + file);
    fs::create_directories(data + "/applications");
    std::string script = WriteScript(device, "quit.txt", "quit\n");
    std::vector<std::string> environment = DeviceEnvironment(
        device, {"TARVEL_SCRIPT=" + script, "TARVEL_ASSETS=" + assets, "XDG_DATA_DIRS=" + data,
                 "XDG_DATA_HOME=" + device.parent() + "/data-home"});
    auto toolRuns = [&] {
        std::string text = ReadHostFile(runs);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    };
    // Whether a start ran the tool.
    auto startRan = [&] {
        int before = toolRuns();
        EXPECT_EQ(RunProgram({bin + "/tarvel"}, environment), 0);
        return toolRuns() > before;
    };
    // What a run changed, the launcher's first cache files among it, is looked at once more.
    auto settle = [&] {
        for (int start = 0; start < 4; ++start)
            if (!startRan()) return true;
        return false;
    };
    EXPECT_TRUE(startRan()) << "a new device was not laid out";
    ASSERT_TRUE(settle());
    EXPECT_FALSE(startRan());
    EXPECT_FALSE(startRan());

    struct Change {
        const char* what;
        std::function<void()> make;
        std::function<bool()> seen;  // what the tool's run did, when it shows
    };
    const Change changes[] = {
        {"a language file dropped into the device's program folder",
         [&] { device.WriteFile("Program Files/Tarvel/mine.lng", "office=Mine\n"); }, [] { return true; }},
        {"a language file of the installation",
         [&] { fs::copy_file(std::string(TARVEL_SOURCE_DIR) + "/assets/français.lng", assets + "/français.lng"); },
         [&] { return fs::exists(device.Path("Program Files/Tarvel/français.lng")); }},
        {"a desktop entry installed",
         [&] { WriteHostFile(data + "/applications/new.desktop", "[Desktop Entry]\nType=Application\nName=New\nExec=true\n"); },
         [] { return true; }},
        {"the device's language set by the settings program",
         [&] {
             EXPECT_EQ(RunTool(device, "tarvel-reg", {"add", "HKCU\\Software\\Morvane\\Tarvel", "/v", "Language", "/d",
                                                      "deutsch", "/f"}).code, 0);
         },
         [&] { return fs::exists(device.Path("Windows/Start Menu/Programs/Büro")); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        EXPECT_TRUE(startRan());
        EXPECT_TRUE(change.seen());
        ASSERT_TRUE(settle());
        EXPECT_FALSE(startRan());
    }
}

// The settings program closes the launcher. One that had no home comes back through
// tarvel-settings, which stays as its home; one under tarvel comes back through tarvel alone.
TEST_F(SessionTest, TarvelSettingsLeavesTheLauncherItClosed) {
    std::string script = WriteScript(device, "settings.txt", "sleep 1200\nquit\n");
    std::vector<std::string> scripted = DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script});
    {
        SCOPED_TRACE("a launcher without a home");
        ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
        StartedProgram alone({device.Path("Program Files/Tarvel/Tarvel.exe")}, DeviceEnvironment(device));
        ASSERT_GE(WaitUntil([&] { return Shown(u"Tarvel"); }, 10000), 0);
        StartedProgram settings({BinPath("tarvel-settings")}, scripted);
        EXPECT_EQ(alone.WaitForExit(10), 0);
        ASSERT_GE(WaitUntil([&] { return Shown(u"Tarvel Settings"); }, 10000), 0);
        EXPECT_GE(WaitUntil([&] { return !Shown(u"Tarvel Settings"); }, 10000), 0);
        long back = WaitUntil([&] { return Shown(u"Tarvel") && LaunchersOf(settings.pid).size() == 1; }, 5000);
        EXPECT_GE(back, 0);
        EXPECT_LE(back, 1000);
        // That launcher runs the script too: it quits by itself, and its home ends with it.
        EXPECT_EQ(settings.WaitForExit(20), 0);
    }
    {
        SCOPED_TRACE("a launcher under tarvel");
        StartedProgram tarvel({TARVEL}, DeviceEnvironment(device));
        pid_t launcher = RunningLauncher(tarvel);
        ASSERT_GT(launcher, 0);
        StartedProgram settings({BinPath("tarvel-settings")}, scripted);
        EXPECT_EQ(settings.WaitForExit(20), 0);
        EXPECT_GT(RunningLauncher(tarvel, launcher), 0);
        EXPECT_EQ(LaunchersOf(tarvel.pid).size(), 1u);
    }
}

}  // namespace
