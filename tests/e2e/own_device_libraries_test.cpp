// Our own device libraries in the real launcher: the mouse wheel over its SDL window (an X server
// of its own, driven with xdotool) is the navigation wheel, and the accelerometer of an IIO tree
// that the test tilts while the launcher runs is the tilt sensor.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/displays.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

// The list's band at 240 x 320 with the status strip, and its rows.
const int LIST_TOP = 40;
const int LIST_BOTTOM = 280;
const int ROW = 36;
// Below the status strip, whose clock and battery follow the host.
const int BELOW_STATUS = 16;

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}


class OwnDeviceLibraryTest : public ::testing::Test {
protected:
    TempDevice device;

    void SetUp() override {
        ToolRun run = RunTool(device, "tarvel-device", {device.root()});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        ASSERT_TRUE(std::filesystem::exists(device.Path("Program Files/Tarvel/HTCAPI.dll")));
        ASSERT_TRUE(std::filesystem::exists(device.Path("Program Files/Tarvel/HTCSensorSDK.dll")));
    }
    std::string Here(const std::string& name) const { return device.parent() + "/" + name; }
    // Starts the launcher on a script; its stderr goes to err.txt.
    std::unique_ptr<StartedProgram> Start(const std::string& script, const std::vector<std::string>& env) {
        std::vector<std::string> extra{"TARVEL_SCRIPT=" + WriteScript(device, "script.txt", script)};
        extra.insert(extra.end(), env.begin(), env.end());
        std::vector<std::string> environment;
        // The last of two settings of a name counts, as a shell's would.
        for (const std::string& entry : DeviceEnvironment(device, extra)) {
            std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            environment.push_back(entry);
        }
        return std::make_unique<StartedProgram>(std::vector<std::string>{device.Path("Program Files/Tarvel/Tarvel.exe")},
                                                environment, "", Here("err.txt"));
    }
    void AddApplications(int count) {
        for (int i = 10; i < 10 + count; ++i) {
            std::string target = "\\Windows\\cprog.exe";
            device.WriteFile("Windows/Start Menu/Programs/Applications/Extra " + std::to_string(i) + ".lnk",
                             std::to_string(target.size()) + "#" + target);
        }
    }
};

// Three notches towards the user over the window step the selection as three DOWN keys do, through
// SDL's window and through the X11 presenter's.
TEST_F(OwnDeviceLibraryTest, WheelNotchesTowardsTheUserAreDownKeys) {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // A screen of the device's size, which the launcher covers at zoom 1 without a window manager.
    XServer x(240, 320);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    struct Row {
        const char* name;
        const char* input;
    } rows[] = {{"wheel", "click --repeat 3 --delay 40 5"}, {"keys", "key --repeat 3 --delay 40 Down"}};
    for (const char* presenter : {"sdl", "x11"}) {
    SCOPED_TRACE(presenter);
    std::vector<Picture> before, after;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string first = Here(std::string(presenter) + "-" + row.name + "-before.png");
        std::string last = Here(std::string(presenter) + "-" + row.name + "-after.png");
        // Real time after the first capture, for the input to arrive.
        auto launcher = Start("wait 1000\ncapture " + first + "\nsleep 900\ncapture " + last + "\nquit\n",
                              {std::string("TARVEL_VIDEO=") + presenter, "DISPLAY=" + x.display()});
        ASSERT_TRUE(WaitForFile(first)) << ReadHostFile(Here("err.txt"));
        std::string xdotool = "DISPLAY=" + x.display() + " xdotool search --sync --name Tarvel mousemove --window %1 120 160 " +
                              row.input + " > /dev/null 2>&1";
        EXPECT_EQ(std::system(xdotool.c_str()), 0);
        EXPECT_EQ(launcher->WaitForExit(), 0) << ReadHostFile(Here("err.txt"));
        before.push_back(ReadPicture(first));
        after.push_back(ReadPicture(last));
        ASSERT_GT(after.back().width, 0);
    }
    const int third = LIST_TOP + 2 * ROW;
    EXPECT_FALSE(SameRows(before[0], after[0], third, third + ROW)) << "the wheel selected nothing";
    EXPECT_TRUE(SameRows(after[0], after[1], BELOW_STATUS, after[0].height));
    }
}

// A fake IIO tree: one accelerometer whose raw values the test sets to a pitch.
class TiltTree {
public:
    explicit TiltTree(const std::string& root) : folder_(root + "/iio:device0") {
        std::filesystem::create_directories(folder_);
        WriteHostFile(folder_ + "/name", "accel_3d\n");
        WriteHostFile(folder_ + "/in_accel_scale", "0.009806\n");
        // Mounted turned over: the sensor's y and z point against the screen's.
        WriteHostFile(folder_ + "/in_accel_mount_matrix", "1, 0, 0; 0, -1, 0; 0, 0, -1\n");
    }
    // Each file replaced whole, as sysfs shows a value.
    void Tilt(int degrees) const {
        double radians = degrees * 3.14159265358979323846 / 180.0;
        Set("in_accel_x_raw", 0);
        Set("in_accel_y_raw", -std::lround(1000 * std::sin(radians)));
        Set("in_accel_z_raw", -std::lround(1000 * std::cos(radians)));
    }

private:
    void Set(const std::string& name, long value) const {
        std::string path = folder_ + "/" + name;
        WriteHostFile(path + ".new", std::to_string(value) + "\n");
        std::filesystem::rename(path + ".new", path);
    }
    std::string folder_;
};

// Held still at 70 degrees, then tilted to 45 and held, tilt scrolling starts with the list still;
// lowered to 25 degrees the list runs towards its end; laid flat, tilt scrolling ends: the list
// rests on its end, where DOWN keys to the last item also bring it, and stays where UP keys then
// take it.
TEST_F(OwnDeviceLibraryTest, TheAccelerometerStartsAndEndsTiltScrolling) {
    AddApplications(40);
    const int items = 46;
    std::string end = Here("end.png");
    std::string keys = "wait 500\n";
    for (int i = 0; i < items; ++i) keys += "key DOWN\n";
    ASSERT_EQ(Start(keys + "wait 500\ncapture " + end + "\nquit\n", {})->WaitForExit(), 0);

    TiltTree tree(Here("iio"));
    tree.Tilt(70);
    const char* shots[] = {"resting", "held", "lowered", "rest", "up", "up-later"};
    auto shot = [&](int i) { return Here(std::string(shots[i]) + ".png"); };
    std::string up;
    for (int i = 0; i < 12; ++i) up += "key UP\n";
    // The hold shortened to 150 ms makes the rest 300 ms: the first sleep holds the device longer.
    auto launcher = Start("wait 500\nsleep 500\ncapture " + shot(0) + "\nsleep 600\ncapture " + shot(1) +
                              "\nsleep 400\ncapture " + shot(2) + "\nsleep 900\ncapture " + shot(3) + "\n" + up +
                              "capture " + shot(4) + "\nsleep 300\ncapture " + shot(5) + "\nquit\n",
                          {"TARVEL_IIO_ROOT=" + Here("iio"), "TARVEL_TILT_HOLD_MS=150"});
    const int tilts[] = {45, 25, 0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitForFile(shot(i))) << ReadHostFile(Here("err.txt"));
        tree.Tilt(tilts[i]);
    }
    ASSERT_EQ(launcher->WaitForExit(), 0) << ReadHostFile(Here("err.txt"));
    std::vector<Picture> p;
    for (int i = 0; i < 6; ++i) p.push_back(ReadPicture(shot(i)));
    Picture atEnd = ReadPicture(end);
    for (const Picture& picture : p) ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(SameRows(p[0], p[1], LIST_TOP, LIST_BOTTOM)) << "held at the reference, the list moved";
    EXPECT_FALSE(SameRows(p[1], p[2], LIST_TOP, LIST_BOTTOM)) << "lowered, the list stood";
    // The last row is the keys' selection.
    EXPECT_TRUE(SameRows(p[3], atEnd, LIST_TOP, LIST_BOTTOM - ROW)) << "the list did not rest on its end";
    EXPECT_FALSE(SameRows(p[3], p[4], LIST_TOP, LIST_BOTTOM)) << "the keys did not move the list";
    EXPECT_TRUE(SameRows(p[4], p[5], LIST_TOP, LIST_BOTTOM)) << "laid flat, tilt scrolling goes on";
}

// A tablet read at 45 degrees and lowered a little starts nothing; nor does a deliberate tilt once
// the launcher's Tilt value turns tilt off: the list stays where it was.
TEST_F(OwnDeviceLibraryTest, AHeldTabletOrTiltTurnedOffLeavesTheListStill) {
    AddApplications(40);
    struct Row {
        const char* name;
        const char* tilt;  // the Tilt value; none when empty
        int rest, tilted, lowered;
    } rows[] = {
        {"held at 45 and lowered to 25", "", 45, 45, 25},
        {"tilt off", "0", 70, 45, 25},
        {"tilt off as a number", "dword:0", 70, 45, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string value = row.tilt;
        if (!value.empty()) {
            bool number = value.rfind("dword:", 0) == 0;
            ToolRun set = RunTool(device, "tarvel-reg",
                                  {"add", "HKCU\\Software\\Morvane\\Tarvel", "/v", "Tilt", "/t",
                                   number ? "REG_DWORD" : "REG_SZ", "/d", number ? value.substr(6) : value, "/f"});
            ASSERT_EQ(set.code, 0) << set.out << set.err;
        }
        TiltTree tree(Here("iio"));
        tree.Tilt(row.rest);
        std::string first = Here("first.png"), second = Here("second.png"), third = Here("third.png");
        for (const std::string& shot : {first, second, third}) std::filesystem::remove(shot);
        auto launcher = Start("wait 500\nsleep 500\ncapture " + first + "\nsleep 600\ncapture " + second +
                                  "\nsleep 400\ncapture " + third + "\nquit\n",
                              {"TARVEL_IIO_ROOT=" + Here("iio"), "TARVEL_TILT_HOLD_MS=150"});
        ASSERT_TRUE(WaitForFile(first)) << ReadHostFile(Here("err.txt"));
        tree.Tilt(row.tilted);
        ASSERT_TRUE(WaitForFile(second)) << ReadHostFile(Here("err.txt"));
        tree.Tilt(row.lowered);
        ASSERT_EQ(launcher->WaitForExit(), 0) << ReadHostFile(Here("err.txt"));
        Picture a = ReadPicture(first), b = ReadPicture(second), c = ReadPicture(third);
        ASSERT_GT(c.width, 0);
        EXPECT_TRUE(SameRows(a, b, LIST_TOP, LIST_BOTTOM));
        EXPECT_TRUE(SameRows(b, c, LIST_TOP, LIST_BOTTOM)) << "lowered, the list moved";
        if (!value.empty()) {
            ASSERT_EQ(RunTool(device, "tarvel-reg", {"delete", "HKCU\\Software\\Morvane\\Tarvel", "/v", "Tilt", "/f"}).code,
                      0);
        }
    }
}

// No accelerometer, or a device without its files: nothing starts, and the launcher shows what it
// shows without a sensor library, with no message.
TEST_F(OwnDeviceLibraryTest, WithoutAnAccelerometerTheLauncherIsAsBefore) {
    AddApplications(40);
    std::string plain = Here("plain.png");
    std::filesystem::rename(device.Path("Program Files/Tarvel/HTCSensorSDK.dll"), Here("HTCSensorSDK.dll"));
    ASSERT_EQ(Start("wait 500\ncapture " + plain + "\nquit\n", {})->WaitForExit(), 0);
    std::filesystem::rename(Here("HTCSensorSDK.dll"), device.Path("Program Files/Tarvel/HTCSensorSDK.dll"));

    // Tilted to start, were the files read; lowered after, to move the list.
    std::string partial = Here("partial");
    std::filesystem::create_directories(partial + "/iio:device0");
    WriteHostFile(partial + "/iio:device0/in_accel_y_raw", "707\n");
    WriteHostFile(partial + "/iio:device0/in_accel_z_raw", "707\n");
    WriteHostFile(partial + "/iio:device0/in_accel_scale", "0.009806\n");
    std::filesystem::create_directories(Here("empty"));
    struct Row {
        const char* name;
        std::string root;
    } rows[] = {{"no folder", Here("missing")}, {"no device", Here("empty")}, {"no x axis", partial}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string first = Here("first.png"), second = Here("second.png");
        std::filesystem::remove(first);
        WriteHostFile(partial + "/iio:device0/in_accel_y_raw", "707\n");
        auto launcher = Start("wait 500\ncapture " + first + "\nsleep 400\ncapture " + second + "\nquit\n",
                              {"TARVEL_IIO_ROOT=" + row.root, "TARVEL_TILT_HOLD_MS=100"});
        ASSERT_TRUE(WaitForFile(first));
        WriteHostFile(partial + "/iio:device0/in_accel_y_raw", "423\n");
        ASSERT_EQ(launcher->WaitForExit(), 0);
        EXPECT_EQ(ReadHostFile(Here("err.txt")), "");
        Picture a = ReadPicture(first), b = ReadPicture(second), without = ReadPicture(plain);
        EXPECT_TRUE(SameRows(a, without, BELOW_STATUS, without.height));
        EXPECT_TRUE(SameRows(b, without, BELOW_STATUS, without.height));
    }
}

}  // namespace
