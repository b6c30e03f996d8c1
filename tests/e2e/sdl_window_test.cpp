// The launcher in an SDL window (SDL's own dummy video driver, so that no display is needed):
// SDL2 is opened only then, at the first SDL call, and the window shows what a headless run of its
// screen shows. On an X server, the SDL window carries the desktop entry's ID and the icon.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/displays.h"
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

TEST(SdlWindow, EachProgramsWindowCarriesItsDesktopIdAndIcon) {
    struct Program {
        const char* file;
        const char* id;
    } programs[] = {{"Tarvel.exe", "org.tarvel.Tarvel"}, {"Settings.exe", "org.tarvel.Settings"}};
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    XServer x(480, 640);
    ASSERT_FALSE(x.display().empty());
    for (const Program& program : programs) {
        SCOPED_TRACE(program.file);
        std::string here = device.parent() + "/" + program.file;
        std::string script = WriteScript(device, std::string(program.file) + ".txt", "sleep 20000\nquit\n");
        std::vector<std::string> environment = DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script});
        for (std::string& entry : environment)
            if (entry.rfind("TARVEL_VIDEO=", 0) == 0) entry = "TARVEL_VIDEO=sdl";
        StartedProgram shown({device.Path(std::string("Program Files/Tarvel/") + program.file)},
                             x.Environment(environment), "", here + ".err");
        // Mapped with its first frame: looked for until it is.
        std::string window = x.ShownWindow({"--class", program.id}, here + ".search");
        ASSERT_FALSE(window.empty()) << ReadHostFile(here + ".err");
        std::string properties = x.Printed({"/usr/bin/xprop", "-id", window, "WM_CLASS", "_NET_WM_ICON"}, here + ".xprop");
        EXPECT_NE(properties.find(std::string("WM_CLASS(STRING) = \"") + program.id + "\", \"" + program.id + "\""),
                  std::string::npos)
            << properties;
        EXPECT_NE(properties.find("Icon (48 x 48)"), std::string::npos) << properties.substr(0, 400);
        kill(shown.pid, SIGTERM);
        shown.WaitForExit(10);
    }
}

}  // namespace
