// The launcher in an SDL window (SDL's own dummy video driver, so that no display is needed):
// SDL2 is opened only then, at the first SDL call, and the window shows what a headless run of its
// screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

// Below the status strip, whose clock and battery follow the host (of scale 2 or less).
const int BELOW_STATUS = 32;

std::vector<uint32_t> PictureRows(const std::string& path, int firstRow) {
    Picture picture = ReadPicture(path);
    size_t skip = std::min(static_cast<size_t>(firstRow) * picture.width, picture.pixels.size());
    return std::vector<uint32_t>(picture.pixels.begin() + skip, picture.pixels.end());
}

TEST(SdlWindow, TheLauncherOpensItsWindowAndShowsTheHeadlessPage) {
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    std::string tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
    std::string headless = device.parent() + "/headless.png";
    std::string window = device.parent() + "/window.png";
    std::string errors = device.parent() + "/window.err";

    std::vector<std::string> environment = DeviceEnvironment(
        device, {"TARVEL_SCRIPT=" + WriteScript(device, "window.txt", "wait 1000\ncapture " + window + "\nquit\n"),
                 "SDL_VIDEODRIVER=dummy"});
    for (std::string& entry : environment)
        if (entry.rfind("TARVEL_VIDEO=", 0) == 0) entry = "TARVEL_VIDEO=sdl";
    StartedProgram program({tarvel}, environment, "", errors);
    EXPECT_EQ(program.WaitForExit(), 0);
    std::string said = ReadHostFile(errors);
    EXPECT_EQ(said.find("headless"), std::string::npos) << said;

    // The driver's desktop counts as managed: the screen is the size of the window auto gives there.
    Picture shown = ReadPicture(window);
    ASSERT_GT(shown.width, 0);
    std::string screen = "TARVEL_SCREEN=" + std::to_string(shown.width) + "x" + std::to_string(shown.height);
    environment = DeviceEnvironment(
        device, {"TARVEL_SCRIPT=" + WriteScript(device, "headless.txt", "wait 1000\ncapture " + headless + "\nquit\n"),
                 screen});
    ASSERT_EQ(RunProgram({tarvel}, environment), 0);

    std::vector<uint32_t> windowRows = PictureRows(window, BELOW_STATUS);
    EXPECT_FALSE(windowRows.empty());
    EXPECT_EQ(windowRows, PictureRows(headless, BELOW_STATUS));
}

}  // namespace
