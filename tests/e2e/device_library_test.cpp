// The real launcher loads the wheel and tilt libraries of its folder: the libraries reach the
// program's own window calls, so one without an entry point gets as far as the program's message,
// and the stand-ins turned and tilted from the environment move what the launcher shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

// The list's band at 240 x 320 with the status strip, and its rows.
const int LIST_TOP = 40;
const int LIST_BOTTOM = 280;
const int ROW = 36;

class DeviceLibraryTest : public ::testing::Test {
protected:
    TempDevice device;

    void SetUp() override {
        ToolRun run = RunTool(device, "tarvel-device", {device.root()});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
    }
    // A stand-in of the build under the name the launcher loads from its folder.
    void Install(const std::string& built, const std::string& name) {
        // Removed first: the entry may be a link to an installed library, never written through.
        std::filesystem::remove(device.Path("Program Files/Tarvel/" + name));
        std::filesystem::copy_file(BinPath("standins/" + built), device.Path("Program Files/Tarvel/" + name));
    }
    std::string Here(const std::string& name) { return device.parent() + "/" + name; }
    // Runs the launcher on a script with these variables; its stderr is kept in `err`.
    int Run(const std::string& script, const std::vector<std::string>& env = {}, std::string* err = nullptr) {
        std::vector<std::string> extra{"TARVEL_SCRIPT=" + WriteScript(device, "script.txt", script)};
        extra.insert(extra.end(), env.begin(), env.end());
        std::string errFile = Here("err.txt");
        StartedProgram launcher({device.Path("Program Files/Tarvel/Tarvel.exe")}, DeviceEnvironment(device, extra), "",
                                errFile);
        int code = launcher.WaitForExit();
        if (err != nullptr) *err = ReadHostFile(errFile);
        return code;
    }
    // Whether the list rows [from, to) of two captures show the same.
    static bool ListRowsEqual(const Picture& a, const Picture& b, int from = LIST_TOP, int to = LIST_BOTTOM) {
        return SameRows(a, b, from, to);
    }
};

TEST_F(DeviceLibraryTest, ALibraryWithoutOneEntryPointGetsTheProgramsMessage) {
    struct Row {
        const char* built;
        const char* name;
    } rows[] = {{"HTCAPI-incomplete.dll", "HTCAPI.dll"}, {"HTCSensorSDK-incomplete.dll", "HTCSensorSDK.dll"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.built);
        std::filesystem::remove(device.Path("Program Files/Tarvel/HTCAPI.dll"));
        Install(row.built, row.name);
        std::string err;
        EXPECT_EQ(Run("wait 500\nquit\n", {}, &err), 0);
        EXPECT_NE(err.find("Error: Unable to find entry point"), std::string::npos) << err;
    }
}

// Three steps down, posted as the wheel opens, select the third row once the first page is in.
TEST_F(DeviceLibraryTest, WheelStepsFromTheEnvironmentMoveTheSelection) {
    Install("HTCAPI.dll", "HTCAPI.dll");
    ASSERT_EQ(Run("wait 500\ncapture " + Here("still.png") + "\nquit\n"), 0);
    ASSERT_EQ(Run("wait 500\ncapture " + Here("turned.png") + "\nquit\n", {"TARVEL_WHEEL_STEPS=8,8,8"}), 0);
    Picture still = ReadPicture(Here("still.png")), turned = ReadPicture(Here("turned.png"));
    ASSERT_GT(still.width, 0);
    ASSERT_GT(turned.width, 0);
    const int third = LIST_TOP + 2 * ROW;
    EXPECT_FALSE(ListRowsEqual(still, turned, third, third + ROW));
    EXPECT_TRUE(ListRowsEqual(still, turned, LIST_TOP, third - 1));
    EXPECT_TRUE(ListRowsEqual(still, turned, third + ROW + 1, LIST_BOTTOM));
}

// Tilt scrolling started as the sensor opened, then the device held 20 degrees down from the
// reference: once the first page has slid in, the list moves by itself; a level device leaves it.
TEST_F(DeviceLibraryTest, TiltFromTheEnvironmentCarriesTheList) {
    for (int i = 10; i < 50; ++i) {
        std::string target = "\\Windows\\cprog.exe";
        device.WriteFile("Windows/Start Menu/Programs/Applications/Extra " + std::to_string(i) + ".lnk",
                         std::to_string(target.size()) + "#" + target);
    }
    Install("HTCSensorSDK.dll", "HTCSensorSDK.dll");
    struct Row {
        const char* name;
        std::vector<std::string> env;
        bool movesOn;
    } rows[] = {
        {"level", {}, false},
        {"tilted", {"TARVEL_TILT_START=0x5100", "TARVEL_TILT_ANGLES=20,0"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string released = Here(std::string(row.name) + "-released.png");
        std::string later = Here(std::string(row.name) + "-later.png");
        ASSERT_EQ(Run("wait 500\ncapture " + released + "\nwait 1000\ncapture " + later + "\nquit\n", row.env), 0);
        Picture a = ReadPicture(released), b = ReadPicture(later);
        ASSERT_GT(a.width, 0);
        ASSERT_GT(b.width, 0);
        EXPECT_EQ(!ListRowsEqual(a, b), row.movesOn);
    }
}

TEST_F(DeviceLibraryTest, AnUnreadableListIsReportedAndTurnsNothing) {
    Install("HTCAPI.dll", "HTCAPI.dll");
    ASSERT_EQ(Run("wait 500\ncapture " + Here("still.png") + "\nquit\n"), 0);
    std::string err;
    ASSERT_EQ(Run("wait 500\ncapture " + Here("turned.png") + "\nquit\n", {"TARVEL_WHEEL_STEPS=8,down"}, &err), 0);
    EXPECT_NE(err.find("TARVEL_WHEEL_STEPS: not a list of numbers: 8,down"), std::string::npos) << err;
    EXPECT_TRUE(ListRowsEqual(ReadPicture(Here("still.png")), ReadPicture(Here("turned.png"))));
}

}  // namespace
