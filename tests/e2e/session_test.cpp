// The device's home as real processes on one device: tarvel-session lays the device out and starts
// the launcher, starts it again after the settings program's window has ended and after a crash,
// lets a launcher that quits by itself end the session, and ends with its launcher on SIGTERM. On an
// X display without a window manager the launcher covers the screen, and a minimise leaves it drawn.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <fstream>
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

// The launchers that a process started: children named Tarvel.exe.
std::vector<pid_t> LaunchersOf(pid_t parent) {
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
        if (close == std::string::npos || line.find("(Tarvel.exe)") == std::string::npos) continue;
        char state;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z')
            found.push_back(pid);
    }
    closedir(proc);
    return found;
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
    StartedProgram session({SESSION}, DeviceEnvironment(device), "", device.parent() + "/session.err");
    for (int signal : {SIGSEGV, SIGKILL}) {
        SCOPED_TRACE(signal);
        pid_t launcher = RunningLauncher(session);
        ASSERT_GT(launcher, 0);
        kill(launcher, signal);
        pid_t again = RunningLauncher(session, launcher);
        EXPECT_GT(again, 0);
        EXPECT_NE(again, launcher);
    }
    EXPECT_NE(ReadHostFile(device.parent() + "/session.err").find("signal"), std::string::npos);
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
    std::vector<std::string> environment;
    for (const std::string& entry : DeviceEnvironment(device))
        if (entry.rfind("TARVEL_VIDEO=", 0) != 0) environment.push_back(entry);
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

}  // namespace
