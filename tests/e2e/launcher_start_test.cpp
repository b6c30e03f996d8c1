// The launcher as real processes on one device: a second start hands its command line to the
// running copy and ends with 16; the first start writes the settings; a long folder is cached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

// A captured screen's rows from firstRow down; empty when it cannot be read.
std::vector<uint32_t> PictureRows(const std::string& path, int firstRow) {
    Picture picture = ReadPicture(path);
    size_t skip = std::min(static_cast<size_t>(firstRow) * picture.width, picture.pixels.size());
    return std::vector<uint32_t>(picture.pixels.begin() + skip, picture.pixels.end());
}

// Below the status strip, whose clock and battery follow the host.
const int BELOW_STATUS = 16;

const std::string PROGRAMS = "Windows/Start Menu/Programs/";
const std::string PROGRAM_FOLDER = "Program Files/Tarvel/";

class LauncherStartTest : public ::testing::Test {
protected:
    TempDevice device;
    std::string TARVEL;  // as installed in the device
    void SetUp() override {
        ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
        TARVEL = device.Path(PROGRAM_FOLDER + "Tarvel.exe");
        ASSERT_TRUE(std::filesystem::exists(TARVEL));
    }
    // The device's programs, headless, on a script.
    std::vector<std::string> Scripted(const std::string& name, const std::string& lines) {
        return DeviceEnvironment(device, {"TARVEL_SCRIPT=" + WriteScript(device, name, lines)});
    }
};

TEST_F(LauncherStartTest, ASecondStartHandsOverItsCommandLineAndEnds) {
    std::string before = device.parent() + "/before.png";
    std::string after = device.parent() + "/after.png";
    // The running copy shows its first page, lets the second copy act, then shows what it has.
    StartedProgram running({TARVEL}, Scripted("running.txt", "wait 500\ncapture " + before + "\n" +
                                                                 UntilTestStep("1") + "\nwait 500\ncapture " + after +
                                                                 "\nquit\n"));
    ASSERT_GT(running.pid, 0);
    ASSERT_TRUE(WaitForFile(before));
    ASSERT_FALSE(std::filesystem::exists(device.Path(PROGRAM_FOLDER + "sSys.dat")));

    EXPECT_EQ(RunProgram({TARVEL, "-system"}, DeviceEnvironment(device)), 16);
    ASSERT_TRUE(SetTestStep(device, "1"));

    EXPECT_EQ(running.WaitForExit(), 0);
    // Only the running copy can have opened System Tools: its cache file now exists.
    EXPECT_TRUE(std::filesystem::exists(device.Path(PROGRAM_FOLDER + "sSys.dat")));
    ASSERT_TRUE(std::filesystem::exists(after));
    EXPECT_NE(PictureRows(before, BELOW_STATUS), PictureRows(after, BELOW_STATUS));
}

TEST_F(LauncherStartTest, TheFirstStartWritesTheSixSettings) {
    EXPECT_EQ(RunProgram({TARVEL}, Scripted("quit.txt", "wait 200\nquit\n")), 0);
    const char* names[] = {"ExitOnMinimize", "ExitOnAction", "FastGraphics", "FullScreen", "Skin", "Language"};
    const char* values[] = {"0", "0", "0", "1", "default", "english"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(RegQueryText(device, "HKCU\\Software\\Morvane\\Tarvel", names[i]), values[i]);
    }
}

TEST_F(LauncherStartTest, AFolderOf3000ShortcutsIsCachedAndReadBackWhole) {
    std::string body = "\\Windows\\cprog.exe";
    std::filesystem::remove_all(device.Path(PROGRAMS + "Applications"));
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "App %04d.lnk", 2999 - i);
        device.WriteFile(PROGRAMS + "Applications/" + name, std::to_string(body.size()) + "#" + body);
    }
    std::string first = device.parent() + "/first.png";
    std::string second = device.parent() + "/second.png";
    EXPECT_EQ(RunProgram({TARVEL}, Scripted("scan.txt", "wait 1000\ncapture " + first + "\nquit\n")), 0);
    std::string cache = ReadHostFile(device.Path(PROGRAM_FOLDER + "sApps.dat"));
    ASSERT_EQ(cache.size(), 3000 * 660u);
    for (int i : {0, 1, 1500, 2999}) {
        SCOPED_TRACE(i);
        char expected[32];
        std::snprintf(expected, sizeof(expected), "App %04d", i);
        std::string name;
        for (int k = 0; expected[k] != 0; ++k) name += std::string{expected[k], '\0'};
        EXPECT_EQ(cache.substr(i * 660 + 8, name.size() + 2), name + std::string(2, '\0'));
    }
    // The second start reads the cache instead of the folder: the page looks the same.
    std::filesystem::remove_all(device.Path(PROGRAMS + "Applications"));
    EXPECT_EQ(RunProgram({TARVEL}, Scripted("cached.txt", "wait 1000\ncapture " + second + "\nquit\n")), 0);
    EXPECT_EQ(ReadHostFile(device.Path(PROGRAM_FOLDER + "sApps.dat")), cache);
    std::vector<uint32_t> firstRows = PictureRows(first, BELOW_STATUS);
    EXPECT_FALSE(firstRows.empty());
    EXPECT_EQ(firstRows, PictureRows(second, BELOW_STATUS));
}

}  // namespace
