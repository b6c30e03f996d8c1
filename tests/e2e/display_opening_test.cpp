// The display a program meets is opened while the program sets itself up. The size it gave a start
// is remembered for the next start on it; when the display has changed since, the screen still
// follows it before anything is shown, and the memory is put right. A display that is named but
// not there is said, with exit 1, and holds nothing, even when a window was made meanwhile. A
// screen smaller than the output it covers is shown zoomed and centred, on black.
#include <gtest/gtest.h>

#include <glob.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

class DisplayOpeningTest : public ::testing::Test {
protected:
    TempDevice device;
    std::string tarvel;
    std::string runtime;

    void SetUp() override {
        ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
        tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
        runtime = device.parent() + "/run";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    }
    std::string Here(const std::string& name) const { return device.parent() + "/" + name; }
    // The device's environment on a display (none named for `display` empty), the runtime folder ours.
    std::vector<std::string> On(const std::vector<std::string>& display, std::vector<std::string> extra = {}) const {
        extra.push_back("XDG_RUNTIME_DIR=" + runtime);
        std::vector<std::string> environment;
        for (const std::string& entry : DeviceEnvironment(device, extra)) {
            bool video = false;
            for (const char* name : {"TARVEL_VIDEO=", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="})
                video |= entry.rfind(name, 0) == 0;
            if (!video) environment.push_back(entry);
        }
        environment.insert(environment.end(), display.begin(), display.end());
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
    EXPECT_TRUE(first.width == width && first.height == height && first.pixels == expected.pixels);
    std::string memory = MemoryPath();
    ASSERT_FALSE(memory.empty());
    std::string line = ReadHostFile(memory);
    ASSERT_NE(line.find("\t320x480\n"), std::string::npos) << line;

    // The display has changed since: the screen follows it, and the next start knows it.
    WriteHostFile(memory, line.substr(0, line.find('\t')) + "\t480x640\n");
    Picture changed = Captured(environment, "changed.png");
    EXPECT_EQ(changed.width, width);
    EXPECT_EQ(changed.height, height);
    EXPECT_EQ(ReadHostFile(memory), line);
    Picture next = Captured(environment, "next.png");
    EXPECT_TRUE(next.pixels == expected.pixels);

    // A memory that is not of its form is as none.
    WriteHostFile(memory, "\x01\t\n" + line.substr(0, line.find('\t')) + "\t-5x7\ngarbage\n");
    EXPECT_TRUE(Captured(environment, "mended.png").pixels == expected.pixels);
    EXPECT_NE(ReadHostFile(memory).find(line), std::string::npos);
}

TEST_F(DisplayOpeningTest, AScreenSmallerThanTheOutputIsShownZoomedAndCentredOnBlack) {
    // 150 x 200 at zoom 2 in 320 x 480: 10 columns of black each side, 40 rows above and below.
    const int zoom = 2, left = 10, top = 40, belowStatus = 16;
    Picture expected = Captured(On({}, {"TARVEL_VIDEO=headless", "TARVEL_SCREEN=150x200"}), "small.png");
    ASSERT_EQ(expected.width, 150);
    XServer x(320, 480);
    ASSERT_FALSE(x.display().empty());
    StartedProgram shown({tarvel}, On({"DISPLAY=" + x.display()}, {"TARVEL_SCREEN=150x200"}), "", Here("small.err"));
    auto drawn = [&](const Picture& shot) {
        if (shot.width != 320 || shot.height != 480) return false;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                int sx = (x - left) / zoom, sy = (y - top) / zoom;
                bool inside = x >= left && y >= top && sx < expected.width && sy < expected.height;
                if (inside && sy < belowStatus) continue;  // the strip's clock follows the host
                if (shot.At(x, y) != (inside ? expected.At(sx, sy) : 0u)) return false;
            }
        }
        return true;
    };
    bool same = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !same && std::chrono::steady_clock::now() < end;) {
        same = drawn(x.Screenshot());
        if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(same) << ReadHostFile(Here("small.err"));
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
    refused(On({"DISPLAY=:4093"}), "never there");

    // A display that gave the last start its size and has gone since: the window is made before
    // the display is found missing, and is refused then.
    std::string gone;
    {
        XServer x(240, 320);
        ASSERT_FALSE(x.display().empty());
        gone = x.display();
        EXPECT_EQ(Captured(On({"DISPLAY=" + gone}), "before.png").width, 240);
    }
    ASSERT_NE(ReadHostFile(MemoryPath()).find("|" + gone + "|"), std::string::npos);
    refused(On({"DISPLAY=" + gone}), "gone since");
}

}  // namespace
