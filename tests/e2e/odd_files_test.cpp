// The real programs started over each file they read turned into something that is not a small
// regular file: each start ends in time, stays small, and shows what it shows without that file.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/displays.h"
#include "tests/support/odd_files.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

const int SECONDS_ALLOWED = 15;
const long MAX_RESIDENT_KB = 100 * 1024;
const int BELOW_STATUS = 16;  // the status strip's rows follow the host

struct Measured {
    int code;         // exit code; -1 when it did not end in time
    long residentKb;  // its peak resident memory
};

// Started and waited for with its own peak memory; killed when not done in time.
Measured RunMeasured(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    env.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) return {-1, 0};
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool late = false;
    int status = 0;
    struct rusage usage = {};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (!late && now.tv_sec - start.tv_sec >= SECONDS_ALLOWED) {
            late = true;
            kill(pid, SIGKILL);
        }
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    int code = late ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, usage.ru_maxrss};
}

std::vector<uint32_t> RowsBelowStatus(const std::string& path) {
    Picture picture = ReadPicture(path);
    size_t skip = std::min(static_cast<size_t>(BELOW_STATUS) * picture.width, picture.pixels.size());
    return std::vector<uint32_t>(picture.pixels.begin() + skip, picture.pixels.end());
}

struct Kind {
    const char* what;
    std::string (*path)(const TempDevice& device);  // the host file
    bool settingsReadsIt;
};

const Kind KINDS[] = {
    {"language file", [](const TempDevice& d) { return d.Path("Program Files/Tarvel/english.lng"); }, true},
    {"skin", [](const TempDevice& d) { return d.Path("Program Files/Tarvel/default.png"); }, true},
    {"page cache", [](const TempDevice& d) { return d.Path("Program Files/Tarvel/sApps.dat"); }, false},
    {"hive", [](const TempDevice& d) { return d.root() + ".registry/HKEY_CURRENT_USER.reg"; }, true},
};

class OddFilesTest : public ::testing::TestWithParam<Kind> {
protected:
    TempDevice device;
    void SetUp() override { ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0); }

    // A program's first page, captured; the run must end in time and small.
    std::vector<uint32_t> Shown(const std::string& program, const std::string& label) {
        std::string capture = device.parent() + "/" + label + ".png";
        std::filesystem::remove(capture);
        std::string script = WriteScript(device, label + ".txt", "wait 500\ncapture " + capture + "\nquit\n");
        Measured run = RunMeasured({device.Path("Program Files/Tarvel/" + program)},
                                   DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}));
        EXPECT_EQ(0, run.code) << program << " did not end well within " << SECONDS_ALLOWED << " s";
        EXPECT_LT(run.residentKb, MAX_RESIDENT_KB) << program;
        return RowsBelowStatus(capture);
    }
};

TEST_P(OddFilesTest, EachStartEndsInTimeSmallAndAsIfTheFileWereMissing) {
    const Kind& kind = GetParam();
    std::string path = kind.path(device);
    std::vector<std::string> programs = {"Tarvel.exe"};
    if (kind.settingsReadsIt) programs.push_back("Settings.exe");
    std::vector<std::vector<uint32_t>> missing;
    for (const std::string& program : programs) {
        std::filesystem::remove(path);
        missing.push_back(Shown(program, "missing"));
        ASSERT_FALSE(missing.back().empty());
    }
    for (const OddFile& odd : OddFiles()) {
        SCOPED_TRACE(odd.what);
        for (size_t p = 0; p < programs.size(); ++p) {
            SCOPED_TRACE(programs[p]);
            ASSERT_TRUE(odd.make(path));
            EXPECT_EQ(missing[p], Shown(programs[p], "odd"));
        }
        // The device tool run before each start reads the language files too.
        ASSERT_TRUE(odd.make(path));
        Measured tool = RunMeasured({BinPath("tarvel-device"), device.root()}, DeviceEnvironment(device));
        EXPECT_NE(-1, tool.code) << "tarvel-device did not end within " << SECONDS_ALLOWED << " s";
        EXPECT_LT(tool.residentKb, MAX_RESIDENT_KB);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddFilesTest, ::testing::ValuesIn(KINDS), [](const auto& info) {
    std::string name = info.param.what;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// The sizes a display gave earlier starts are read only when a display is named: on an X server.
TEST(OddScreenSizes, EachStartOnADisplayEndsInTimeSmallAndAsIfTheFileWereMissing) {
    XServer server(320, 480);
    ASSERT_FALSE(server.display().empty());
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    std::string runtime = device.parent() + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    std::vector<std::string> environment =
        Without(DeviceEnvironment(device, {"XDG_RUNTIME_DIR=" + runtime}), {"TARVEL_VIDEO", "WAYLAND_DISPLAY"});
    environment = server.Environment(environment);
    auto start = [&](const std::string& label) {
        std::string capture = device.parent() + "/" + label + ".png";
        std::filesystem::remove(capture);
        std::vector<std::string> scripted = environment;
        scripted.push_back("TARVEL_SCRIPT=" + WriteScript(device, label + ".txt", "wait 500\ncapture " + capture + "\nquit\n"));
        Measured run = RunMeasured({device.Path("Program Files/Tarvel/Tarvel.exe")}, scripted);
        EXPECT_EQ(0, run.code) << "the launcher did not end well within " << SECONDS_ALLOWED << " s";
        EXPECT_LT(run.residentKb, MAX_RESIDENT_KB);
        return RowsBelowStatus(capture);
    };
    std::vector<uint32_t> first = start("first");
    ASSERT_FALSE(first.empty());
    glob_t found{};
    ASSERT_EQ(0, glob((runtime + "/tarvel-*/screen-sizes").c_str(), 0, nullptr, &found));
    std::string path = found.gl_pathv[0];
    globfree(&found);
    std::string remembered = ReadHostFile(path);
    ASSERT_FALSE(remembered.empty());
    for (const OddFile& odd : OddFiles()) {
        SCOPED_TRACE(odd.what);
        ASSERT_TRUE(odd.make(path));
        EXPECT_EQ(first, start("odd"));
        // A file that is not one is replaced by the size this start was given.
        if (std::string(odd.what) != "a folder") {
            EXPECT_EQ(remembered, ReadHostFile(path));
        }
    }
}

// The device tool's import reads every desktop entry of the host: an odd one is left out, the
// others imported.
TEST(OddDesktopEntries, TheImportEndsInTimeSmallAndLeavesOnlyThemOut) {
    TempDevice device;
    std::string apps = device.parent() + "/xdg/applications";
    WriteHostFile(apps + "/good.desktop", "[Desktop Entry]\nType=Application\nName=Good\nExec=/bin/true\n");
    int n = 0;
    for (const OddFile& odd : OddFiles()) ASSERT_TRUE(odd.make(apps + "/odd" + std::to_string(n++) + ".desktop")) << odd.what;
    Measured run = RunMeasured({BinPath("tarvel-device"), device.root(), "--import-desktop"},
                               EnvironmentWith({"TARVEL_DEVICE=" + device.root(), "XDG_DATA_DIRS=" + device.parent() + "/xdg",
                                                "XDG_DATA_HOME=" + device.parent() + "/home"}));
    EXPECT_EQ(0, run.code) << "the import did not end well within " << SECONDS_ALLOWED << " s";
    EXPECT_LT(run.residentKb, MAX_RESIDENT_KB);
    EXPECT_TRUE(std::filesystem::exists(device.Path("Windows/Start Menu/Programs/Applications/Good.lnk")));
}

// Opening a shortcut reads it: one that is not a small regular file starts nothing, at once.
TEST(OddShortcuts, OpeningOneFailsAtOnce) {
    TempDevice device;
    std::string path = device.Path("Windows/Start Menu/Programs/Applications/Odd.lnk");
    for (const OddFile& odd : OddFiles()) {
        SCOPED_TRACE(odd.what);
        ASSERT_TRUE(odd.make(path));
        auto opening = std::async(std::launch::async, [] {
            SHELLEXECUTEINFO info = {};
            info.cbSize = sizeof info;
            info.lpVerb = u"Open";
            info.lpFile = u"\\Windows\\Start Menu\\Programs\\Applications\\Odd.lnk";
            return ShellExecuteEx(&info);
        });
        if (opening.wait_for(std::chrono::seconds(SECONDS_ALLOWED)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waits";
            int other = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // lets a FIFO's reader go
            opening.wait();
            if (other >= 0) close(other);
            continue;
        }
        EXPECT_FALSE(opening.get());
    }
}

}  // namespace
