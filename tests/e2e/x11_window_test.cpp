// The programs' windows on an X server without a window manager, through the X11 presenter that
// the default `auto` chooses there: each carries its desktop entry's ID as its class, its process
// and the installed icon, and SDL is never loaded.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays.h"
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

}  // namespace
