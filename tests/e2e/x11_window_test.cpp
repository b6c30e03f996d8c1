// The programs' windows on an X server, through the X11 presenter that the default `auto` chooses
// there: each carries its desktop entry's ID as its class, its process and the installed icon,
// and SDL is never loaded. Under a window manager the window that the device's screen zoomed into
// the work area would make is drawn at zoom 1 at its own display scale, minimises through the
// manager and comes back drawn. A display of 16-bit colour, whose
// pixels it does not draw, is SDL's.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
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

bool Maps(pid_t pid, const std::string& library) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos) return true;
    return false;
}

TEST(X11Window, EachProgramsWindowCarriesItsDesktopIdProcessAndIconWithoutSdlOrAShaper) {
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
        std::vector<std::string> environment =
            Without(DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}), {"TARVEL_VIDEO"});
        StartedProgram shown({device.Path(std::string("Program Files/Tarvel/") + program.file)}, x.Environment(environment),
                             "", here + ".err");
        std::string window = x.ShownWindow({"--class", program.id}, here + ".search");
        ASSERT_FALSE(window.empty()) << ReadHostFile(here + ".err");
        std::string properties =
            x.Printed({"/usr/bin/xprop", "-id", window, "WM_CLASS", "_NET_WM_PID", "_NET_WM_ICON"}, here + ".xprop");
        EXPECT_NE(properties.find(std::string("WM_CLASS(STRING) = \"") + program.id + "\", \"" + program.id + "\""),
                  std::string::npos)
            << properties;
        EXPECT_NE(properties.find("_NET_WM_PID(CARDINAL) = " + std::to_string(shown.pid)), std::string::npos) << properties;
        EXPECT_NE(properties.find("Icon (48 x 48)"), std::string::npos) << properties.substr(0, 400);
        EXPECT_FALSE(Maps(shown.pid, "libSDL2"));
        // An English device's screens are simple Latin: nothing to shape.
        EXPECT_FALSE(Maps(shown.pid, "libharfbuzz"));
        EXPECT_FALSE(Maps(shown.pid, "libfribidi"));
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
    auto managed = [&] { return x.Printed({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, here + "check").find("window id") != std::string::npos; };
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); !managed() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(managed()) << ReadHostFile(here + "openbox.err");

    std::vector<std::string> environment = Without(DeviceEnvironment(device), {"TARVEL_VIDEO"});
    StartedProgram shown({tarvel}, x.Environment(environment), "", here + "shown.err");
    std::string window = x.ShownWindow({"--class", "org.tarvel.Tarvel"}, here + "search");
    ASSERT_FALSE(window.empty()) << ReadHostFile(here + "shown.err");
    std::string geometry = x.Printed({"/usr/bin/xwininfo", "-id", window}, here + "geometry");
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
    auto state = [&] { return x.Printed({"/usr/bin/xprop", "-id", window, "WM_STATE"}, here + "state"); };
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

// A window's place on the screen.
struct Area {
    int left, top, right, bottom;
};

// An X server of 1280 x 1024, and a device laid out beside it.
class DesktopX11Test : public InstalledDeviceTest {
protected:
    std::string here;
    XServer x{1280, 1024};
    std::unique_ptr<StartedProgram> manager;

    void SetUp() override {
        InstalledDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        here = Here("");
        ASSERT_FALSE(x.display().empty());
    }
    bool Managed() {
        return x.Printed({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, here + "check").find("window id") !=
               std::string::npos;
    }
    // openbox, once it manages the screen.
    void StartOpenbox() {
        manager = std::make_unique<StartedProgram>(std::vector<std::string>{"/usr/bin/openbox"},
                                                   x.Environment(MachineEnvironment({})), "", here + "openbox.err");
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             !Managed() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(Managed()) << ReadHostFile(here + "openbox.err");
    }
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> environment = Without(DeviceEnvironment(device, extra), {"TARVEL_VIDEO"});
        return x.Environment(environment);
    }
    // The first shown window of a class, waited for; empty when none shows within 10 s.
    std::string WindowOf(const std::vector<std::string>& search) { return x.ShownWindow(search, here + "search"); }
    bool Tool(const std::vector<std::string>& argv) { return RunProgram(argv, x.Environment(EnvironmentWith({})), 10) == 0; }
    // What a headless run of the device's 240 x 320 screen shows.
    Picture Headless(const std::string& steps = "") {
        std::string script = WriteScript(device, "capture.txt", steps + "wait 1000\ncapture " + here + "headless.png\nquit\n");
        EXPECT_EQ(RunProgram({tarvel}, DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script, "TARVEL_SCREEN=240x320"})), 0);
        return ReadPicture(here + "headless.png");
    }
    // Waits until the window shows the picture zoomed below the status strip, where the manager
    // has put it; its area then, or an empty one after limitMs (one look at 0).
    Area Drawn(const std::string& window, const Picture& expected, int limitMs = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        do {
            Area area = Geometry(window);
            int zoom = (area.right - area.left) / expected.width;
            Picture shot = x.Screenshot();
            bool same = zoom > 0 && shot.width == 1280;
            for (int y = 16 * zoom; same && y < expected.height * zoom; ++y)
                for (int px = 0; same && px < expected.width * zoom; ++px)
                    same = shot.At(area.left + px, area.top + y) == expected.At(px / zoom, y / zoom);
            if (same) return area;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return Area{};
    }
    // The window's place on the screen and its size.
    Area Geometry(const std::string& window) {
        std::string geometry = x.Printed({"/usr/bin/xwininfo", "-id", window}, here + "geometry");
        int left = NumberAfter(geometry, "Absolute upper-left X: "), top = NumberAfter(geometry, "Absolute upper-left Y: ");
        return Area{left, top, left + NumberAfter(geometry, "Width: "), top + NumberAfter(geometry, "Height: ")};
    }
};

// The first column or row of an area of a picture whose pixels are all black, or -1.
int BlackLine(const Picture& shot, const Area& area, bool columns) {
    int lines = columns ? area.right - area.left : area.bottom - area.top;
    int along = columns ? area.bottom - area.top : area.right - area.left;
    for (int i = 0; i < lines; ++i) {
        bool black = true;
        for (int j = 0; black && j < along; ++j) {
            uint32_t pixel = columns ? shot.At(area.left + i, area.top + j) : shot.At(area.left + j, area.top + i);
            black = (pixel & 0xFFFFFF) == 0;
        }
        if (black) return i;
    }
    return -1;
}

// A screen of a size asked for keeps its zoom under the manager: the window is sized in steps of
// the zoom, and any remainder it is given all the same carries the screen's edges on, never black.
TEST_F(DesktopX11Test, AWindowResizedToNoMultipleOfTheZoomShowsNoBlackBand) {
    if (access("/usr/bin/openbox", X_OK) != 0) GTEST_SKIP() << "openbox is not installed";
    StartOpenbox();
    if (HasFatalFailure()) return;
    Picture headless = Headless();
    StartedProgram shown({tarvel}, Environment({"TARVEL_SCREEN=240x320"}), "", here + "shown.err");
    std::string window = WindowOf({"--class", "org.tarvel.Tarvel"});
    ASSERT_FALSE(window.empty()) << ReadHostFile(here + "shown.err");
    ASSERT_GT(Drawn(window, headless).right, 0) << ReadHostFile(here + "shown.err");
    std::string hints = x.Printed({"/usr/bin/xprop", "-id", window, "WM_NORMAL_HINTS"}, here + "hints");
    EXPECT_NE(hints.find("program specified resize increment: 3 by 3"), std::string::npos) << hints;
    EXPECT_NE(hints.find("program specified minimum size: 360 by 360"), std::string::npos) << hints;

    struct Size {
        int width, height;
    } sizes[] = {{1000, 700}, {800, 962}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ASSERT_TRUE(Tool({"/usr/bin/xdotool", "windowsize", "--sync", window, std::to_string(size.width), std::to_string(size.height)}));
        // The manager may make it a multiple of the zoom; what it gets is drawn to its last pixel.
        Area area{};
        Picture shot;
        int column = 0, row = 0;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5); std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
            area = Geometry(window);
            shot = x.Screenshot();
            column = BlackLine(shot, area, true);
            row = BlackLine(shot, area, false);
            if (column < 0 && row < 0 && area.right - area.left != 240 * 3) break;
        }
        EXPECT_NE(area.right - area.left, 240 * 3);
        EXPECT_EQ(column, -1) << "of " << area.right - area.left;
        EXPECT_EQ(row, -1) << "of " << area.bottom - area.top;
    }
}

// Another program's window has the focus: one real click on a row of the launcher activates it and
// starts the row's program, as a press does on an active window.
TEST_F(DesktopX11Test, TheFirstClickOnAnInactiveWindowStartsTheRow) {
    if (access("/usr/bin/openbox", X_OK) != 0) GTEST_SKIP() << "openbox is not installed";
    StartOpenbox();
    if (HasFatalFailure()) return;
    std::string marker = here + "aardvark.txt";
    WriteHostFile(device.Path("Program Files/Aardvark/aardvark.sh"),
                  "#!/bin/sh\nprintf 'started\\n' > '" + marker + "'\n", true);
    std::string body = "\"\\Program Files\\Aardvark\\aardvark.sh\"";
    WriteHostFile(device.Path("Windows/Start Menu/Programs/Applications/Aardvark.lnk"), std::to_string(body.size()) + "#" + body);
    Picture headless = Headless();
    StartedProgram shown({tarvel}, Environment({"TARVEL_SCREEN=240x320"}), "", here + "shown.err");
    std::string window = WindowOf({"--class", "org.tarvel.Tarvel"});
    ASSERT_FALSE(window.empty()) << ReadHostFile(here + "shown.err");
    ASSERT_GT(Drawn(window, headless).right, 0) << ReadHostFile(here + "shown.err");
    StartedProgram other({"/usr/bin/xmessage", "-geometry", "+0+0", "another program"}, x.Environment(MachineEnvironment({})), "",
                         here + "xmessage.err");
    std::string otherWindow = WindowOf({"--name", "xmessage"});
    ASSERT_FALSE(otherWindow.empty()) << ReadHostFile(here + "xmessage.err");
    ASSERT_TRUE(Tool({"/usr/bin/xdotool", "windowactivate", "--sync", otherWindow}));
    std::string active = x.Printed({"/usr/bin/xdotool", "getactivewindow"}, here + "active");
    ASSERT_EQ(active.substr(0, active.find('\n')), otherWindow);

    // The first row (Aardvark sorts first) is 40-76 on the device's screen, zoomed.
    Area area = Drawn(window, headless);
    const int zoom = (area.right - area.left) / 240;
    ASSERT_GT(zoom, 0);
    ASSERT_TRUE(Tool({"/usr/bin/xdotool", "mousemove", std::to_string(area.left + 120 * zoom), std::to_string(area.top + 58 * zoom),
                      "click", "1"}));
    EXPECT_TRUE(WaitForFile(marker)) << ReadHostFile(here + "shown.err");
    active = x.Printed({"/usr/bin/xdotool", "getactivewindow"}, here + "active");
    EXPECT_EQ(active.substr(0, active.find('\n')), window);
}

// A window manager that names itself on the root window and does nothing else.
class IdleManager {
public:
    explicit IdleManager(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_window_t check = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, check, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        if (!atom) return;
        for (xcb_window_t on : {screen->root, check})
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, on, atom->atom, XCB_ATOM_WINDOW, 32, 1, &check);
        std::free(atom);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~IdleManager() { xcb_disconnect(connection_); }

private:
    xcb_connection_t* connection_;
};

// A manager that keeps the window up when asked to minimise it: the window is drawn again within
// half a second, not left showing the empty screen of a minimised program, and answers a key.
TEST_F(DesktopX11Test, AMinimiseTheManagerIgnoresLeavesTheLauncherDrawn) {
    IdleManager idle(x.display());
    ASSERT_TRUE(Managed());
    Picture selected = Headless("key DOWN\n");
    Picture headless = Headless();
    StartedProgram shown({tarvel}, Environment({"TARVEL_SCREEN=240x320"}), "", here + "shown.err");
    std::string window = WindowOf({"--class", "org.tarvel.Tarvel"});
    ASSERT_FALSE(window.empty()) << ReadHostFile(here + "shown.err");
    Area area = Drawn(window, headless);
    const int zoom = (area.right - area.left) / 240;
    ASSERT_GT(zoom, 0) << ReadHostFile(here + "shown.err");
    ASSERT_TRUE(Tool({"/usr/bin/xdotool", "mousemove", std::to_string(area.left + 120 * zoom), std::to_string(area.top + 8 * zoom),
                      "click", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_GT(Drawn(window, headless, 0).right, 0) << ReadHostFile(here + "shown.err");
    ASSERT_TRUE(Tool({"/usr/bin/xdotool", "key", "Down"}));
    EXPECT_GT(Drawn(window, selected, 1000).right, 0);
    EXPECT_EQ(shown.WaitForExit(0), -1) << "the launcher ended";
}

TEST(X11Window, AnXDisplayOfSixteenBitColourIsShownThroughSdl) {
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    XServer x(240, 320, 16);
    ASSERT_FALSE(x.display().empty());
    std::string here = device.parent() + "/";
    std::string script = WriteScript(device, "shown.txt", "wait 1000\ncapture " + here + "shown.png\nsleep 20000\nquit\n");
    std::vector<std::string> environment =
        Without(DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}), {"TARVEL_VIDEO"});
    StartedProgram shown({device.Path("Program Files/Tarvel/Tarvel.exe")}, x.Environment(environment), "", here + "shown.err");
    ASSERT_TRUE(WaitForFile(here + "shown.png")) << ReadHostFile(here + "shown.err");
    std::string window = x.Printed({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "Tarvel"}, here + "search");
    EXPECT_FALSE(window.empty()) << ReadHostFile(here + "shown.err");
    EXPECT_TRUE(Maps(shown.pid, "libSDL2"));
    EXPECT_EQ(ReadHostFile(here + "shown.err").find("headless"), std::string::npos) << ReadHostFile(here + "shown.err");
    kill(shown.pid, SIGTERM);
    shown.WaitForExit(10);
}

}  // namespace
