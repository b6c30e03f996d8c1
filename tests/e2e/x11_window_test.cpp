// The programs' windows on an X server, through the X11 presenter that the default `auto` chooses
// there: each carries its desktop entry's ID as its class, its process and the installed icon,
// and SDL is never loaded. Under a window manager the window that the device's screen zoomed into
// the work area would make is drawn at zoom 1 at its own display scale, minimises through the
// manager and comes back drawn. A display of 16-bit colour, whose
// pixels it does not draw, is SDL's.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

// What a tool prints on this display; empty when it fails.
std::string Printed(const std::vector<std::string>& argv, const XServer& x, const std::string& file) {
    StartedProgram tool(argv, x.Environment(EnvironmentWith({})), file, file + ".err");
    return tool.WaitForExit(10) == 0 ? ReadHostFile(file) : "";
}

bool Maps(pid_t pid, const std::string& library) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos) return true;
    return false;
}

TEST(X11Window, EachProgramsWindowCarriesItsDesktopIdProcessAndIconWithoutSdl) {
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
        std::vector<std::string> environment;
        for (const std::string& entry : DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}))
            if (entry.rfind("TARVEL_VIDEO=", 0) != 0) environment.push_back(entry);
        StartedProgram shown({device.Path(std::string("Program Files/Tarvel/") + program.file)}, x.Environment(environment),
                             "", here + ".err");
        std::string window;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             window.empty() && std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            window = Printed({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", program.id}, x, here + ".search");
            window = window.substr(0, window.find('\n'));
        }
        ASSERT_FALSE(window.empty()) << ReadHostFile(here + ".err");
        std::string properties =
            Printed({"/usr/bin/xprop", "-id", window, "WM_CLASS", "_NET_WM_PID", "_NET_WM_ICON"}, x, here + ".xprop");
        EXPECT_NE(properties.find(std::string("WM_CLASS(STRING) = \"") + program.id + "\", \"" + program.id + "\""),
                  std::string::npos)
            << properties;
        EXPECT_NE(properties.find("_NET_WM_PID(CARDINAL) = " + std::to_string(shown.pid)), std::string::npos) << properties;
        EXPECT_NE(properties.find("Icon (48 x 48)"), std::string::npos) << properties.substr(0, 400);
        EXPECT_FALSE(Maps(shown.pid, "libSDL2"));
        kill(shown.pid, SIGTERM);
        shown.WaitForExit(10);
    }
}

// The number after `label` in a tool's output; -1 when there is none.
int NumberAfter(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

TEST(X11Window, UnderAWindowManagerTheWindowIsDrawnAtItsOwnScaleAndMinimisesThroughIt) {
    if (access("/usr/bin/openbox", X_OK) != 0) GTEST_SKIP() << "openbox is not installed";
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    std::string tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
    std::string here = device.parent() + "/";
    // 240 x 320 at the largest zoom whose framed window fits 1280 x 1024 is 3: a window of
    // 720 x 960, which is the screen, at display scale 3.
    const int zoom = 3;
    // What a headless run of that screen shows.
    std::string script = WriteScript(device, "capture.txt", "wait 1000\ncapture " + here + "headless.png\nquit\n");
    ASSERT_EQ(RunProgram({tarvel}, DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script, "TARVEL_SCREEN=720x960"})), 0);
    Picture headless = ReadPicture(here + "headless.png");
    ASSERT_EQ(headless.width, 240 * zoom);

    XServer x(1280, 1024);
    ASSERT_FALSE(x.display().empty());
    StartedProgram manager({"/usr/bin/openbox"}, x.Environment(MachineEnvironment({})), "", here + "openbox.err");
    auto managed = [&] { return Printed({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, x, here + "check").find("window id") != std::string::npos; };
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); !managed() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(managed()) << ReadHostFile(here + "openbox.err");

    std::vector<std::string> environment;
    for (const std::string& entry : DeviceEnvironment(device))
        if (entry.rfind("TARVEL_VIDEO=", 0) != 0) environment.push_back(entry);
    StartedProgram shown({tarvel}, x.Environment(environment), "", here + "shown.err");
    std::string window;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         window.empty() && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        window = Printed({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "org.tarvel.Tarvel"}, x, here + "search");
        window = window.substr(0, window.find('\n'));
    }
    ASSERT_FALSE(window.empty()) << ReadHostFile(here + "shown.err");
    std::string geometry = Printed({"/usr/bin/xwininfo", "-id", window}, x, here + "geometry");
    EXPECT_EQ(NumberAfter(geometry, "Width: "), 240 * zoom) << geometry;
    EXPECT_EQ(NumberAfter(geometry, "Height: "), 320 * zoom) << geometry;
    int left = NumberAfter(geometry, "Absolute upper-left X: "), top = NumberAfter(geometry, "Absolute upper-left Y: ");
    auto drawn = [&] {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            Picture shot = x.Screenshot();
            bool same = shot.width == 1280;
            // Below the status strip (16 units of 3 rows), pixel for pixel.
            for (int y = 16 * zoom; same && y < 320 * zoom; ++y)
                for (int px = 0; same && px < 240 * zoom; ++px)
                    same = shot.At(left + px, top + y) == headless.At(px, y);
            if (same) return true;
        }
        return false;
    };
    EXPECT_TRUE(drawn()) << ReadHostFile(here + "shown.err");

    // A tap on the status strip minimises it through the manager; brought back, it is drawn again.
    auto state = [&] { return Printed({"/usr/bin/xprop", "-id", window, "WM_STATE"}, x, here + "state"); };
    EXPECT_EQ(RunProgram({"/usr/bin/xdotool", "mousemove", std::to_string(left + 120 * zoom), std::to_string(top + 8 * zoom),
                          "click", "1"},
                         x.Environment(EnvironmentWith({})), 10),
              0);
    std::string iconic;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         iconic.find("Iconic") == std::string::npos && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(50)))
        iconic = state();
    EXPECT_NE(iconic.find("Iconic"), std::string::npos) << iconic;
    EXPECT_EQ(RunProgram({"/usr/bin/xdotool", "windowactivate", window}, x.Environment(EnvironmentWith({})), 10), 0);
    EXPECT_TRUE(drawn());
    EXPECT_NE(state().find("Normal"), std::string::npos);
}

TEST(X11Window, AnXDisplayOfSixteenBitColourIsShownThroughSdl) {
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    XServer x(240, 320, 16);
    ASSERT_FALSE(x.display().empty());
    std::string here = device.parent() + "/";
    std::string script = WriteScript(device, "shown.txt", "wait 1000\ncapture " + here + "shown.png\nsleep 20000\nquit\n");
    std::vector<std::string> environment;
    for (const std::string& entry : DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}))
        if (entry.rfind("TARVEL_VIDEO=", 0) != 0) environment.push_back(entry);
    StartedProgram shown({device.Path("Program Files/Tarvel/Tarvel.exe")}, x.Environment(environment), "", here + "shown.err");
    ASSERT_TRUE(WaitForFile(here + "shown.png")) << ReadHostFile(here + "shown.err");
    std::string window = Printed({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "Tarvel"}, x, here + "search");
    EXPECT_FALSE(window.empty()) << ReadHostFile(here + "shown.err");
    EXPECT_TRUE(Maps(shown.pid, "libSDL2"));
    EXPECT_EQ(ReadHostFile(here + "shown.err").find("headless"), std::string::npos) << ReadHostFile(here + "shown.err");
    kill(shown.pid, SIGTERM);
    shown.WaitForExit(10);
}

}  // namespace
