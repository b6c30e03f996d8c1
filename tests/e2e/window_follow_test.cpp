// The programs follow their window on a real X server: a covering window resized to another size
// draws what a start of that size draws. (Under a window manager, the window `auto` gives is drawn
// as a headless start of its size: x11_window_test.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays.h"
#include "tests/support/installed_device.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

using Clock = std::chrono::steady_clock;

// The part of a screenshot a window of width x height at (left, top) covers; empty when the
// screenshot does not hold it whole.
Picture Cut(const Picture& shot, int left, int top, int width, int height) {
    Picture part;
    if (left < 0 || top < 0 || left + width > shot.width || top + height > shot.height) return part;
    part.width = width;
    part.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) part.pixels.push_back(shot.At(left + x, top + y));
    return part;
}

struct WindowPlace {
    int left = -1, top = -1, width = 0, height = 0;
};

class WindowFollowTest : public RuntimeDeviceTest {
protected:
    // The device's environment on the server, the runtime folder ours.
    std::vector<std::string> On(const XServer& x) const {
        std::vector<std::string> environment =
            Without(DeviceEnvironment(device, {"XDG_RUNTIME_DIR=" + runtime}), {"TARVEL_VIDEO"});
        return x.Environment(environment);
    }
    // What a headless start of that size shows once it is drawn.
    Picture Headless(int width, int height) {
        std::string name = "headless-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        std::string script = WriteScript(device, name + ".txt", "wait 1000\ncapture " + Here(name) + "\nquit\n");
        std::string screen = "TARVEL_SCREEN=" + std::to_string(width) + "x" + std::to_string(height);
        EXPECT_EQ(RunProgram({tarvel}, DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script, screen})), 0);
        return ReadPicture(Here(name));
    }
    // The launcher's window of this process, as xdotool finds it: another test's program may
    // show one of that name on a display of a number this server took after it.
    std::string WindowOf(const XServer& x, const StartedProgram& program) {
        std::string out = Here("window.txt");
        StartedProgram ask({"/usr/bin/xdotool", "search", "--pid", std::to_string(program.pid), "--name", "^Tarvel$"},
                           On(x), out, Here("window.err"));
        if (ask.WaitForExit(10) != 0) return "";
        std::string said = ReadHostFile(out);
        return said.substr(0, said.find('\n'));
    }
    // Where that window is on the screen, as xwininfo tells it (none while it is not there).
    WindowPlace Place(const XServer& x, const std::string& window) {
        std::string out = Here("geometry.txt");
        WindowPlace place;
        if (window.empty()) return place;
        StartedProgram ask({"/usr/bin/xwininfo", "-id", window}, On(x), out, Here("geometry.err"));
        if (ask.WaitForExit(10) != 0) return place;
        std::string said = ReadHostFile(out);
        auto number = [&](const char* label, int* value) {
            size_t at = said.find(label);
            if (at != std::string::npos) std::sscanf(said.c_str() + at + std::string(label).size(), "%d", value);
        };
        number("Absolute upper-left X:", &place.left);
        number("Absolute upper-left Y:", &place.top);
        number("Width:", &place.width);
        number("Height:", &place.height);
        return place;
    }
    // Whether the window comes to show `expected` below its status strip within 10 s; the last
    // place seen is left in *place.
    bool Shows(const XServer& x, const StartedProgram& program, const Picture& expected, int belowStrip,
               WindowPlace* place) {
        for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
            *place = Place(x, WindowOf(x, program));
            if (place->width != expected.width || place->height != expected.height) continue;
            Picture shown = Cut(x.Screenshot(), place->left, place->top, place->width, place->height);
            if (!shown.pixels.empty() && SameFromRow(shown, expected, belowStrip)) return true;
        }
        return false;
    }
};

TEST_F(WindowFollowTest, AResizedCoveringWindowDrawsWhatAStartOfItsSizeDraws) {
    // From display scale 3 (a strip of 48 rows) to 2 (32 rows).
    Picture tall = Headless(720, 1280), resized = Headless(400, 640);
    ASSERT_EQ(resized.width, 400);
    XServer x(720, 1280);
    ASSERT_FALSE(x.display().empty());
    StartedProgram shown({tarvel}, On(x), "", Here("covering.err"));
    WindowPlace place;
    ASSERT_TRUE(Shows(x, shown, tall, 48, &place)) << ReadHostFile(Here("covering.err"));
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    std::string window = WindowOf(x, shown);
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(RunProgram({"/usr/bin/xdotool", "windowsize", window, "400", "640"}, On(x), 10), 0);
    EXPECT_TRUE(Shows(x, shown, resized, 32, &place)) << ReadHostFile(Here("covering.err"));
}

}  // namespace
