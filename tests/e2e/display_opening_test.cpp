// The display a program meets is opened while the program sets itself up. The size it gave a start
// is remembered for the next start on it; when the display has changed since, the screen still
// follows it, laid out as a start of its size, before anything is shown, and the memory is put
// right. A display that is named but not there is said, with exit 1, and holds nothing, even when
// a window was made meanwhile. A screen smaller than the output it covers is shown zoomed and
// centred, on black, and what a tap redraws shows there as a headless run draws it.
#include <gtest/gtest.h>

#include <glob.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays.h"
#include "tests/support/installed_device.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

// The status strip's clock follows the host: pictures are compared below it (scale 1).
const int BELOW_STATUS = 16;

bool SameBelowStatus(const Picture& a, const Picture& b) { return SameFromRow(a, b, BELOW_STATUS); }

class DisplayOpeningTest : public RuntimeDeviceTest {
protected:
    // The device's environment on a display (none named for `display` empty), the runtime folder
    // ours; extra's own TARVEL_VIDEO, if any, kept.
    std::vector<std::string> On(const std::vector<std::string>& display, const std::vector<std::string>& extra = {}) const {
        auto video = [](const std::string& entry) {
            bool found = false;
            for (const char* name : {"TARVEL_VIDEO=", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="})
                found |= entry.rfind(name, 0) == 0;
            return found;
        };
        std::vector<std::string> own{"XDG_RUNTIME_DIR=" + runtime}, shown = display;
        for (const std::string& entry : extra) (video(entry) ? shown : own).push_back(entry);
        std::vector<std::string> environment;
        for (const std::string& entry : DeviceEnvironment(device, own))
            if (!video(entry)) environment.push_back(entry);
        environment.insert(environment.end(), shown.begin(), shown.end());
        return environment;
    }
    // The remembered sizes; empty when none were written.
    std::string MemoryPath() const {
        glob_t found{};
        std::string path;
        if (glob((runtime + "/tarvel-*/screen-sizes").c_str(), 0, nullptr, &found) == 0 && found.gl_pathc == 1)
            path = found.gl_pathv[0];
        globfree(&found);
        return path;
    }
    // A scripted start that captures the device screen once it is drawn.
    Picture Captured(const std::vector<std::string>& environment, const std::string& name) {
        std::string script = WriteScript(device, name + ".txt", "wait 1000\ncapture " + Here(name) + "\nquit\n");
        std::vector<std::string> scripted = environment;
        scripted.push_back("TARVEL_SCRIPT=" + script);
        StartedProgram run({tarvel}, scripted, "", Here(name + ".err"));
        EXPECT_EQ(run.WaitForExit(), 0) << ReadHostFile(Here(name + ".err"));
        return ReadPicture(Here(name));
    }
};

TEST_F(DisplayOpeningTest, AStartFollowsTheDisplayWhateverTheLastStartWasGiven) {
    const int width = 320, height = 480;
    Picture expected = Captured(On({}, {"TARVEL_VIDEO=headless", "TARVEL_SCREEN=320x480"}), "headless.png");
    ASSERT_EQ(expected.width, width);

    XServer x(width, height);
    ASSERT_FALSE(x.display().empty());
    std::vector<std::string> environment = On({"DISPLAY=" + x.display()});

    // The first start on this display: the output, covered at zoom 1, drawn as a headless run of it.
    Picture first = Captured(environment, "first.png");
    EXPECT_TRUE(first.width == width && first.height == height && SameBelowStatus(first, expected));
    std::string memory = MemoryPath();
    ASSERT_FALSE(memory.empty());
    std::string line = ReadHostFile(memory);
    ASSERT_NE(line.find("\t320x480\n"), std::string::npos) << line;

    // The display has changed since: the screen follows it, laid out for its own display scale
    // (1, where the remembered size had 2) at once, and the next start knows it.
    WriteHostFile(memory, line.substr(0, line.find('\t')) + "\t480x640\n");
    Picture changed = Captured(environment, "changed.png");
    EXPECT_EQ(changed.width, width);
    EXPECT_EQ(changed.height, height);
    EXPECT_TRUE(SameBelowStatus(changed, expected));
    EXPECT_EQ(ReadHostFile(memory), line);
    Picture next = Captured(environment, "next.png");
    EXPECT_TRUE(SameBelowStatus(next, expected));

    // A memory that is not of its form is as none.
    WriteHostFile(memory, "\x01\t\n" + line.substr(0, line.find('\t')) + "\t-5x7\ngarbage\n");
    EXPECT_TRUE(SameBelowStatus(Captured(environment, "mended.png"), expected));
    EXPECT_NE(ReadHostFile(memory).find(line), std::string::npos);
}

TEST_F(DisplayOpeningTest, AScreenSmallerThanTheOutputIsShownZoomedAndCentredOnBlack) {
    // 240 x 320 at zoom 2 in 520 x 700: 20 columns of black each side, 30 rows above and below.
    const int zoom = 2, left = 20, top = 30;
    const std::vector<std::string> screen = {"TARVEL_VIDEO=headless", "TARVEL_SCREEN=240x320"};
    Picture applications = Captured(On({}, screen), "applications.png");
    std::string tap = WriteScript(device, "tap.txt", "tap 72 300\nwait 1000\ncapture " + Here("multimedia.png") + "\nquit\n");
    std::vector<std::string> tapped = On({}, screen);
    tapped.push_back("TARVEL_SCRIPT=" + tap);
    ASSERT_EQ(RunProgram({tarvel}, tapped), 0);
    Picture multimedia = ReadPicture(Here("multimedia.png"));
    ASSERT_EQ(applications.width, 240);
    ASSERT_EQ(multimedia.width, 240);
    ASSERT_NE(applications.pixels, multimedia.pixels);

    XServer x(520, 700);
    ASSERT_FALSE(x.display().empty());
    std::vector<std::string> environment = On({"DISPLAY=" + x.display()}, {"TARVEL_SCREEN=240x320"});
    StartedProgram shown({tarvel}, environment, "", Here("zoomed.err"));
    // Empty once the screen shows `expected` zoomed and centred on black; else what it showed last.
    auto drawn = [&](const Picture& expected) -> std::string {
        std::string seen = "no screenshot";
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            Picture shot = x.Screenshot();
            if (shot.width != 520 || shot.height != 700) continue;
            int wrong = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < shot.height; ++y) {
                for (int px = 0; px < shot.width; ++px) {
                    int sx = (px - left) / zoom, sy = (y - top) / zoom;
                    bool inside = px >= left && y >= top && sx < expected.width && sy < expected.height;
                    if ((inside && sy < BELOW_STATUS) || shot.At(px, y) == (inside ? expected.At(sx, sy) : 0u)) continue;
                    if (wrong++ == 0) firstX = px, firstY = y;
                }
            }
            if (wrong == 0) return "";
            seen = std::to_string(wrong) + " pixels differ, the first at " + std::to_string(firstX) + "," +
                   std::to_string(firstY);
        }
        int code = shown.WaitForExit(0);
        return seen + (code == -1 ? "; the launcher runs" : "; the launcher ended with " + std::to_string(code)) +
               "; its errors: " + ReadHostFile(Here("zoomed.err"));
    };
    ASSERT_EQ(drawn(applications), "");
    // A tap on the Multimedia tab redraws part of the screen: what is shown is that page whole.
    EXPECT_EQ(RunProgram({"/usr/bin/xdotool", "mousemove", std::to_string(left + 72 * zoom),
                          std::to_string(top + 300 * zoom), "click", "1"},
                         environment, 10),
              0);
    EXPECT_EQ(drawn(multimedia), "");
}

TEST_F(DisplayOpeningTest, ANamedDisplayThatIsNotThereIsSaidAndHoldsNothing) {
    auto refused = [&](const std::vector<std::string>& environment, const std::string& name) {
        SCOPED_TRACE(name);
        std::string errors = Here(name + ".err");
        StartedProgram lost({tarvel}, environment, "", errors);
        EXPECT_EQ(lost.WaitForExit(), 1);
        EXPECT_NE(ReadHostFile(errors).find("Tarvel.exe: no display"), std::string::npos) << ReadHostFile(errors);
        // Nothing held: the next start is not handed to this one (16); it too finds no display.
        StartedProgram again({tarvel}, environment, "", errors);
        EXPECT_EQ(again.WaitForExit(), 1);
        EXPECT_NE(ReadHostFile(errors).find("no display"), std::string::npos) << ReadHostFile(errors);
    };
    // A number no server answers at: one whose server has ended, held while the object lives.
    // Another test's server may take a number in the moment between an end and its hold: such a
    // number is left and the case tried again on a new one.
    const int TRIES = 5;
    std::unique_ptr<XServer> never;
    for (int i = 0; i < TRIES && !never; ++i) {
        never = std::make_unique<XServer>(240, 320);
        ASSERT_FALSE(never->display().empty());
        if (!never->End(false)) never.reset();
    }
    ASSERT_TRUE(never) << "no ended server's number could be held";
    refused(On({"DISPLAY=" + never->display()}), "never there");

    // A display that gave the last start its size and has gone since: the window is made before
    // the display is found missing, and is refused then.
    std::unique_ptr<XServer> x;
    std::string gone;
    for (int i = 0; i < TRIES && !x; ++i) {
        x = std::make_unique<XServer>(240, 320);
        ASSERT_FALSE(x->display().empty());
        gone = x->display();
        EXPECT_EQ(Captured(On({"DISPLAY=" + gone}), "before.png").width, 240);
        // Ended, its number stays taken while the object lives: no other test's server answers there.
        if (!x->End(false)) x.reset();
    }
    ASSERT_TRUE(x) << "no ended server's number could be held";
    ASSERT_NE(ReadHostFile(MemoryPath()).find("|" + gone + "|"), std::string::npos);
    refused(On({"DISPLAY=" + gone}), "gone since");
}

// A script's positions are checked against the screen the run has: with auto on an X server
// without a window manager that is the output's 480 x 640, first waited for, then remembered; a
// position off the screen is a bad line all the same, named with its number, exit 2.
TEST_F(DisplayOpeningTest, AScriptsPositionsAreCheckedOnTheScreenTheRunHas) {
    XServer large(480, 640);
    XServer small(240, 320);
    ASSERT_FALSE(large.display().empty() || small.display().empty()) << "Xvfb did not start";
    struct Row {
        const char* name;
        std::vector<std::string> environment;
        int code;
    } rows[] = {
        {"480x640, first start", On({"TARVEL_VIDEO=sdl", "DISPLAY=" + large.display()}), 0},
        {"480x640, remembered", On({"TARVEL_VIDEO=sdl", "DISPLAY=" + large.display()}), 0},
        {"240x320", On({"TARVEL_VIDEO=sdl", "DISPLAY=" + small.display()}), 2},
        {"headless", On({"TARVEL_VIDEO=headless"}), 2},
    };
    std::string script = WriteScript(device, "far.txt", "wait 500\ntap 400 600\nwait 500\nquit\n");
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.environment.push_back("TARVEL_SCRIPT=" + script);
        StartedProgram run({tarvel}, row.environment, "", Here("far.err"));
        EXPECT_EQ(run.WaitForExit(), row.code);
        std::string err = ReadHostFile(Here("far.err"));
        if (row.code == 0) EXPECT_EQ(err, "");
        else EXPECT_NE(err.find("far.txt:2: tap needs X Y on the 240x320 screen"), std::string::npos) << err;
    }
}

}  // namespace
