// The launcher as a real process driven by a script: a fling that runs on and stops, a list pulled
// past its top that springs back, taps that start real programs, the talk key, the dialer's
// services, and the host's own applications imported into the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

namespace fs = std::filesystem;

const std::string PROGRAMS = "Windows/Start Menu/Programs/";

// The bands at 240 x 320 with the status strip: list 40-280.
const int LIST_TOP = 40;
const int LIST_BOTTOM = 280;
const int ROW = 36;

int ListShift(const Picture& earlier, const Picture& later) {
    return ListShift(earlier, later, LIST_TOP, LIST_BOTTOM, 2 * ROW);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class LauncherTouchTest : public ::testing::Test {
protected:
    TempDevice device;
    std::string tarvel;

    void SetUp() override { LayOut(); }
    void LayOut(const std::vector<std::string>& options = {}, const std::vector<std::string>& env = {}) {
        std::vector<std::string> arguments{device.root()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ToolRun run = RunTool(device, "tarvel-device", arguments, env);
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
        ASSERT_TRUE(fs::exists(tarvel));
    }
    std::string Here(const std::string& name) { return device.parent() + "/" + name; }
    // The launcher's environment for a script.
    std::vector<std::string> Scripted(const std::string& script) {
        return DeviceEnvironment(device, {"TARVEL_SCRIPT=" + WriteScript(device, "script.txt", script)});
    }
    // Runs the launcher of the device on a script; returns its exit code.
    int Run(const std::string& script) { return RunProgram({tarvel}, Scripted(script)); }
    void RegAdd(const std::string& key, const std::string& value, const std::string& data) {
        ASSERT_EQ(RunTool(device, "tarvel-reg", {"add", key, "/v", value, "/t", "REG_SZ", "/d", data, "/f"}).code, 0)
            << value;
    }
    // A program of the device that writes its marker file, in the device's own folder.
    std::string MarkerProgram(const std::string& cePath, const std::string& marker) {
        std::string host = device.Path(cePath);
        WriteHostFile(host,
                      "#!/bin/sh\n"
                      "printf 'started %s\\n' \"$*\" > " + Quoted(marker) + "\n",
                      true);
        return host;
    }
    void Shortcut(const std::string& category, const std::string& name, const std::string& target) {
        std::string body = target.find(' ') != std::string::npos ? "\"" + target + "\"" : target;
        WriteHostFile(device.Path(PROGRAMS + category + "/" + name + ".lnk"), std::to_string(body.size()) + "#" + body);
    }
    // Shortcuts enough for a list of many screens.
    void LongApplications() {
        for (int i = 10; i < 60; ++i) Shortcut("Applications", "Extra " + std::to_string(i), "\\Windows\\cprog.exe");
    }
    // The rows the launcher shows for a category: its .lnk files but icon.lnk, sorted as it sorts.
    std::vector<std::string> Rows(const std::string& category) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(device.Path(PROGRAMS + category))) {
            std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".lnk" && name != "icon.lnk") {
                names.push_back(name.substr(0, name.size() - 4));
            }
        }
        auto upper = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return s;
        };
        std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return upper(a) < upper(b); });
        return names;
    }
    int RowCentre(const std::vector<std::string>& rows, const std::string& name) {
        auto at = std::find(rows.begin(), rows.end(), name);
        EXPECT_NE(at, rows.end()) << name;
        return LIST_TOP + static_cast<int>(at - rows.begin()) * ROW + ROW / 2;
    }
};

// Drag the Applications list up and let go: captured every 55 ms of virtual time (five steps of the
// fling each), it runs on after the release, slows down and stops.
TEST_F(LauncherTouchTest, AFlingRunsOnSlowsDownAndStops) {
    LongApplications();
    std::string script = "wait 1000\ncapture " + Here("f-0.png") + "\ndown 120 250\n";
    for (int y = 244; y >= 190; y -= 6) script += "wait 12\nmove 120 " + std::to_string(y) + "\n";
    script += "up 120 190\ncapture " + Here("f-1.png") + "\n";
    const int CAPTURES = 60;
    for (int i = 2; i <= CAPTURES; ++i) script += "wait 55\ncapture " + Here("f-" + std::to_string(i) + ".png") + "\n";
    script += "quit\n";
    ASSERT_EQ(Run(script), 0);

    // Offsets from the pictures alone: each capture against the one before it.
    std::vector<int> offsets = {0};
    Picture previous = ReadPicture(Here("f-0.png"));
    ASSERT_EQ(previous.width, 240);
    for (int i = 1; i <= CAPTURES; ++i) {
        Picture next = ReadPicture(Here("f-" + std::to_string(i) + ".png"));
        int shift = ListShift(previous, next);
        ASSERT_NE(shift, INT32_MIN) << "capture " << i;
        offsets.push_back(offsets.back() + shift);
        previous = next;
    }
    EXPECT_EQ(offsets[1], 60);  // released 60 px above the press
    std::vector<int> steps;
    for (size_t i = 2; i < offsets.size(); ++i) steps.push_back(offsets[i] - offsets[i - 1]);
    EXPECT_GT(steps[0], 10) << "moving on after the release";
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i], steps[i - 1]) << "slowing down at " << i;
    EXPECT_EQ(steps.back(), 0) << "stopped";
    EXPECT_EQ(steps[steps.size() - 2], 0);
    EXPECT_GT(offsets.back(), 300);
    EXPECT_LT(offsets.back(), 50 * ROW - (LIST_BOTTOM - LIST_TOP));  // it stopped inside the list
}

// Pulled 100 px below its top and let go, the list comes back to 0 in 300 ms with the cubic
// ease-out, one step every 11 ms.
TEST_F(LauncherTouchTest, AListPulledPastItsTopSpringsBack) {
    LongApplications();
    std::string script = "wait 1000\ncapture " + Here("p-0.png") + "\ndown 120 100\n";
    for (int y = 110; y <= 200; y += 10) script += "wait 20\nmove 120 " + std::to_string(y) + "\n";
    script += "up 120 200\ncapture " + Here("p-r.png") + "\n";
    const int TIMES[] = {50, 100, 150, 200, 250, 299, 350};
    int at = 0;
    for (int t : TIMES) {
        script += "wait " + std::to_string(t - at) + "\ncapture " + Here("p-" + std::to_string(t) + ".png") + "\n";
        at = t;
    }
    script += "quit\n";
    ASSERT_EQ(Run(script), 0);

    Picture top = ReadPicture(Here("p-0.png"));
    ASSERT_EQ(ListShift(top, ReadPicture(Here("p-r.png"))), -100);
    for (int t : TIMES) {
        SCOPED_TRACE(testing::Message() << t << " ms after the release");
        int step = t / 11 * 11;  // the last 11 ms step by then
        double x = step / 300.0;
        int expected = step >= 300 ? 0 : -100 + static_cast<int>((std::pow(x - 1.0, 3.0) + 1.0) * 100);
        EXPECT_EQ(ListShift(top, ReadPicture(Here("p-" + std::to_string(t) + ".png"))), expected);
    }
}

// A tap on a row starts its shortcut's program; the launcher stays on its page, nothing selected.
TEST_F(LauncherTouchTest, ATapOnARowStartsItsProgram) {
    std::string marker = Here("aardvark.txt");
    MarkerProgram("Program Files/Aardvark/aardvark.sh", marker);
    Shortcut("Applications", "Aardvark", "\\Program Files\\Aardvark\\aardvark.sh");
    std::vector<std::string> rows = Rows("Applications");
    ASSERT_EQ(rows[0], "Aardvark");
    int y = RowCentre(rows, "Aardvark");
    ASSERT_EQ(Run("wait 1000\ncapture " + Here("t-before.png") + "\ntap 120 " + std::to_string(y) +
                  "\nwait 500\ncapture " + Here("t-after.png") + "\nsleep 500\nquit\n"),
              0);
    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(ReadHostFile(marker), "started \n");
    Picture before = ReadPicture(Here("t-before.png")), after = ReadPicture(Here("t-after.png"));
    ASSERT_EQ(before.height, 320);
    for (int row = 16; row < before.height; ++row) ASSERT_TRUE(after.RowsEqual(row, before, row)) << "row " << row;
}

TEST_F(LauncherTouchTest, TheTalkKeyStartsTheDialerOrThePhoneProgram) {
    struct Row {
        bool dialer;
    } rows[] = {{true}, {false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dialer ? "with the dialer" : "without it");
        std::string dialerMarker = Here("callisk.txt");
        std::string phoneLog = device.Path("Windows/cprog.log");
        fs::remove(dialerMarker);
        fs::remove(phoneLog);
        fs::remove_all(device.Path("Program Files/Callisk"));
        if (row.dialer) MarkerProgram("Program Files/Callisk/Callisk.exe", dialerMarker);
        ASSERT_EQ(Run("wait 500\nkey TTALK\nwait 100\nsleep 500\nquit\n"), 0);
        if (row.dialer) {
            EXPECT_TRUE(WaitForFile(dialerMarker));
            EXPECT_FALSE(fs::exists(phoneLog));
        } else {
            EXPECT_TRUE(WaitForFile(phoneLog));
            EXPECT_FALSE(fs::exists(dialerMarker));
        }
    }
}

// Two services: taps on the service zone switch them, and the title on the strip follows the
// registry, also when another program changes "service".
TEST_F(LauncherTouchTest, TapsSwitchTheDialerServiceAndTheStripFollows) {
    const std::string KEY = "HKCU\\Software\\Orbelin\\Callisk";
    RegAdd(KEY, "service", "0");
    RegAdd(KEY, "service1type", "gsm");
    RegAdd(KEY, "service2type", "sip");
    RegAdd(KEY, "service1title", "Cellular");
    RegAdd(KEY, "service2title", "Internet call");

    std::string script = "wait 500\ncapture " + Here("s-0.png") +
                         "\ntap 60 8\nwait 100\ncapture " + Here("s-1.png") + "\n" + UntilTestStep("1") + "\n" +
                         "tap 60 8\nwait 100\ncapture " + Here("s-2.png") + "\nuntil 20000 value " + KEY +
                         " service 1\nwait 100\ncapture " + Here("s-3.png") + "\nquit\n";
    StartedProgram launcher({tarvel}, Scripted(script));
    ASSERT_TRUE(WaitForFile(Here("s-1.png")));
    EXPECT_EQ(RegQueryText(device, KEY, "service"), "1");
    ASSERT_TRUE(SetTestStep(device, "1"));
    ASSERT_TRUE(WaitForFile(Here("s-2.png")));
    EXPECT_EQ(RegQueryText(device, KEY, "service"), "0");
    // Another program switches the service while the launcher waits for it.
    RegAdd(KEY, "service", "1");
    ASSERT_EQ(launcher.WaitForExit(60), 0);

    // The strip's title area, left of its middle.
    Picture shots[4];
    for (int i = 0; i < 4; ++i) shots[i] = ReadPicture(Here("s-" + std::to_string(i) + ".png"));
    auto zone = [](const Picture& p) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 20; x < 100; ++x) pixels.push_back(p.At(x, y));
        return pixels;
    };
    ASSERT_EQ(shots[0].width, 240);
    EXPECT_NE(zone(shots[0]), zone(shots[1]));
    EXPECT_EQ(zone(shots[0]), zone(shots[2]));
    EXPECT_EQ(zone(shots[1]), zone(shots[3]));
}

// The host's applications, imported from its desktop entries, start when tapped.
TEST_F(LauncherTouchTest, AnImportedApplicationStartsWhenTapped) {
    std::string data = Here("xdg");
    std::string marker = Here("imported.txt");
    std::string program = Here("host-program.sh");
    WriteHostFile(program, "#!/bin/sh\nprintf 'imported %s\\n' \"$*\" > " + Quoted(marker) + "\n", true);
    WriteHostFile(data + "/applications/tarvel-marker.desktop",
                  "[Desktop Entry]\nType=Application\nName=Marker Test\nExec=" + program +
                      " --from-launcher %U\nCategories=Utility;\n");
    fs::create_directories(Here("xdg-home"));
    // The host's applications for the tool and the launcher alike: the launcher follows them.
    setenv("XDG_DATA_DIRS", data.c_str(), 1);
    setenv("XDG_DATA_HOME", Here("xdg-home").c_str(), 1);
    LayOut({"--import-desktop"});
    std::vector<std::string> rows = Rows("Applications");
    int y = RowCentre(rows, "Marker Test");
    ASSERT_LT(y, LIST_BOTTOM);
    // The shortcut names the entry, which the launcher finds where the desktop does.
    ASSERT_EQ(Run("wait 1000\ntap 120 " + std::to_string(y) + "\nwait 100\nsleep 500\nquit\n"), 0);
    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(ReadHostFile(marker), "imported --from-launcher\n");
}

}  // namespace
