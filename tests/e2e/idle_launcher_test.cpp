// An untouched launcher on an X server sleeps: its threads together hardly wake (a minute's change
// of the clock aside), and yet a status change still reaches the strip.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/rfkill.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays.h"
#include "tests/support/installed_device.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

// The strip's rows at 240 x 320.
const int STRIP_BOTTOM = 16;

// Every thread's voluntary context switches (a thread's wait for anything), by thread id.
std::map<std::string, long> VoluntarySwitches(pid_t pid) {
    std::map<std::string, long> counts;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return counts;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                counts[entry->d_name] = std::stol(line.substr(line.find(':') + 1));
        }
    }
    closedir(dir);
    return counts;
}

class IdleLauncherTest : public InstalledDeviceTest {
protected:
    // The launcher unscripted on the X server, the device's environment with `extra` over it.
    std::unique_ptr<StartedProgram> Start(const XServer& x, const std::vector<std::string>& extra) {
        std::vector<std::string> wanted = x.Environment({"TARVEL_VIDEO=sdl"});
        wanted.insert(wanted.end(), extra.begin(), extra.end());
        std::vector<std::string> environment;
        for (const std::string& entry : DeviceEnvironment(device, wanted)) {
            std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            environment.push_back(entry);
        }
        return std::make_unique<StartedProgram>(std::vector<std::string>{tarvel}, environment, "", Here("err.txt"));
    }
    // The X screen once the launcher has drawn its strip (not all black); empty after 10 s.
    static Picture FirstFrame(const XServer& x) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Picture screen = x.Screenshot();
            for (int y = 0; y < STRIP_BOTTOM && screen.width > 0; ++y) {
                for (int xx = 0; xx < screen.width; ++xx) {
                    if (screen.At(xx, y) != 0) return screen;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Picture{};
    }
};

// Measured over 20 s rather than the minute, to keep the suite fast: outside a change of the
// minute the threads make at most 1 voluntary switch in 20 s (5 a minute is 1.7); a window that
// holds the minute's change, whose clock is redrawn, at most 5. Through SDL and through the
// presenter the display gets by default.
class IdleLauncherByPresenter : public IdleLauncherTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(IdleLauncherByPresenter, AnUntouchedLauncherHardlyWakes) {
    XServer x(240, 320);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    auto launcher = Start(x, {std::string("TARVEL_VIDEO=") + GetParam()});
    ASSERT_GT(FirstFrame(x).width, 0) << ReadHostFile(Here("err.txt"));
    // What follows the first frame (the page's slide, the display's first answers) settles.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    time_t from = time(nullptr);
    std::map<std::string, long> before = VoluntarySwitches(launcher->pid);
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::map<std::string, long> after = VoluntarySwitches(launcher->pid);
    time_t to = time(nullptr);
    ASSERT_FALSE(before.empty());
    // A thread begun or ended meanwhile would hide its switches.
    ASSERT_EQ(before.size(), after.size()) << "threads came or went while idle";
    long switches = 0;
    for (const auto& [thread, count] : after) {
        ASSERT_EQ(before.count(thread), 1u) << "thread " << thread << " came while idle";
        switches += count - before[thread];
    }
    bool minuteChanged = from / 60 != to / 60;
    EXPECT_LE(switches, minuteChanged ? 5 : 1) << (minuteChanged ? "with" : "without") << " a change of the minute";
}

INSTANTIATE_TEST_SUITE_P(Presenters, IdleLauncherByPresenter, ::testing::Values("sdl", "auto"));

// A battery's capacity in a /sys of the test's (which raises no uevent, so the slow poll, here
// shortened, brings it) reaches the hive and the strip.
TEST_F(IdleLauncherTest, AStatusChangeStillReachesTheStrip) {
    XServer x(240, 320);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::string sys = Here("sys");
    std::string battery = sys + "/class/power_supply/BAT0";
    WriteHostFile(battery + "/type", "Battery\n");
    WriteHostFile(battery + "/capacity", "95\n");
    auto launcher = Start(x, {"TARVEL_SYS_ROOT=" + sys, "TARVEL_STATE_POLL_MS=100"});
    ASSERT_GT(FirstFrame(x).width, 0) << ReadHostFile(Here("err.txt"));
    // After the page's slide.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Picture full = x.Screenshot();
    WriteHostFile(battery + "/capacity.new", "5\n");
    std::filesystem::rename(battery + "/capacity.new", battery + "/capacity");
    std::string main;
    Picture low;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        ToolRun run = RunTool(device, "tarvel-reg", {"query", "HKLM\\System\\State\\Battery", "/v", "Main"});
        main = run.out;
        low = x.Screenshot();
        if (main.find("0x50000") != std::string::npos && !SameRows(full, low, 0, STRIP_BOTTOM)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(main.find("0x50000"), std::string::npos) << main;
    EXPECT_FALSE(SameRows(full, low, 0, STRIP_BOTTOM)) << "the strip still shows a full battery";
    EXPECT_TRUE(SameRows(full, low, STRIP_BOTTOM, full.height));
}

// A Bluetooth radio blocked and unblocked through /dev/rfkill reaches the hive by its event, with
// no poll: only where the test may switch one of this machine's radios (it puts it back).
TEST_F(IdleLauncherTest, ARadioSwitchedReachesTheHiveByItsEvent) {
    int fd = open("/dev/rfkill", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "/dev/rfkill cannot be written here: no radio event to make";
    rfkill_event radio = {};
    bool found = false;
    for (rfkill_event event; read(fd, &event, RFKILL_EVENT_SIZE_V1) == RFKILL_EVENT_SIZE_V1;) {
        if (event.type == RFKILL_TYPE_BLUETOOTH && event.op == RFKILL_OP_ADD && !event.hard && !found) {
            radio = event;
            found = true;
        }
    }
    if (!found) {
        close(fd);
        GTEST_SKIP() << "no Bluetooth radio that software may block";
    }
    XServer x(240, 320);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    auto launcher = Start(x, {});
    ASSERT_GT(FirstFrame(x).width, 0) << ReadHostFile(Here("err.txt"));
    auto bluetooth = [&] {
        return RunTool(device, "tarvel-reg", {"query", "HKLM\\System\\State\\Hardware", "/v", "Bluetooth"}).out;
    };
    auto set = [&](bool blocked) {
        rfkill_event change = radio;
        change.op = RFKILL_OP_CHANGE;
        change.soft = blocked ? 1 : 0;
        return write(fd, &change, RFKILL_EVENT_SIZE_V1) == RFKILL_EVENT_SIZE_V1;
    };
    // Bluetooth is 9 (present, on) unblocked and 8 blocked.
    for (bool blocked : {!radio.soft, static_cast<bool>(radio.soft)}) {
        SCOPED_TRACE(blocked ? "blocked" : "unblocked");
        ASSERT_TRUE(set(blocked));
        std::string want = blocked ? "0x8" : "0x9", seen;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((seen = bluetooth()).find(want) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_NE(seen.find(want), std::string::npos) << seen;
    }
    close(fd);
}

}  // namespace
