// A display that goes away under the programs: with Xvfb ended or killed under a windowed run, the
// launcher and Settings say so in one line and exit with 1 at once, neither aborting nor hanging
// in their exit; so does the launcher under a weston that was killed. A windowed run ends at once
// however it ends (a failed script step with 1, quit, SIGTERM). The device's home ends with 0 once
// the display it ran on is gone for good, and waits for one that was never up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/internal/ipc.h"
#include "tests/support/displays.h"
#include "tests/support/installed_device.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"
#include "win32.h"

namespace {

using Clock = std::chrono::steady_clock;

// A program's window is up within this, and a lost display ends it within the second; the slack
// is for a loaded machine.
const int SHOWN_S = 20;
const long ENDED_MS = 3000;

class DisplayLossTest : public InstalledDeviceTest {
protected:
    std::string Program(const std::string& name) const { return device.Path("Program Files/Tarvel/" + name); }
    // The device's environment on a display server, with a presenter (SDL's unless named).
    template <typename Server>
    std::vector<std::string> OnDisplay(const Server& server, const std::vector<std::string>& extra,
                                       const std::string& presenter = "sdl") const {
        std::vector<std::string> environment = Without(DeviceEnvironment(device, extra), {"TARVEL_VIDEO"});
        environment.push_back("TARVEL_VIDEO=" + presenter);
        return server.Environment(environment);
    }
    // A script that shows the window, says so by a capture, then holds still for long.
    std::string ShownThenStill(const std::string& capture) const {
        return WriteScript(device, "still.txt", "wait 300\ncapture " + capture + "\nsleep 60000\nquit\n");
    }
};

long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Whether a window of the class comes up on the device within `seconds` (this process must have
// its messaging started).
bool ComesUp(const char16_t* className, int seconds) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (FindWindowW(className, nullptr) != nullptr) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(DisplayLossTest, ALostXServerEndsTheProgramsWithOneLineAndExit1) {
    struct Case {
        const char* program;
        bool crash;  // killed, leaving its socket, or ended in order
        const char* presenter;
    };
    const Case cases[] = {{"Tarvel.exe", true, "sdl"},  {"Tarvel.exe", false, "sdl"}, {"Settings.exe", true, "sdl"},
                          {"Tarvel.exe", true, "x11"},  {"Tarvel.exe", false, "x11"}, {"Settings.exe", true, "x11"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.crash ? " killed" : " ended") + " under " + c.presenter);
        XServer x(480, 640);
        ASSERT_FALSE(x.display().empty());
        std::string shown = Here(std::string(c.program) + "." + c.presenter + (c.crash ? ".killed.png" : ".ended.png"));
        std::string err = shown + ".err";
        StartedProgram program({Program(c.program)},
                               OnDisplay(x, {"TARVEL_SCRIPT=" + ShownThenStill(shown)}, c.presenter), "", err);
        ASSERT_TRUE(WaitForFile(shown, SHOWN_S)) << ReadHostFile(err);

        x.End(c.crash);
        auto gone = Clock::now();
        int code = program.WaitForExit(30);
        long took = MillisecondsSince(gone);
        EXPECT_EQ(code, 1) << ReadHostFile(err);
        EXPECT_LE(took, ENDED_MS);
        EXPECT_EQ(ReadHostFile(err), std::string(c.program) + ": the display went away\n");
        std::printf("%s ended %ld ms after the X server\n", c.program, took);
    }
}

TEST_F(DisplayLossTest, ALostCompositorEndsTheLauncherWithOneLineAndExit1) {
  for (const char* presenter : {"sdl", "wayland"}) {
    SCOPED_TRACE(presenter);
    Compositor compositor(480, 640);
    ASSERT_TRUE(compositor.started()) << compositor.Log();
    std::string shown = Here(std::string(presenter) + ".png");
    std::string err = Here(std::string(presenter) + ".err");
    StartedProgram program({Program("Tarvel.exe")},
                           OnDisplay(compositor, {"TARVEL_SCRIPT=" + ShownThenStill(shown)}, presenter), "", err);
    ASSERT_TRUE(WaitForFile(shown, SHOWN_S)) << ReadHostFile(err);

    compositor.End(true);
    auto gone = Clock::now();
    int code = program.WaitForExit(30);
    long took = MillisecondsSince(gone);
    // SDL's Wayland driver would have it close its windows and exit with 0.
    EXPECT_EQ(code, 1) << ReadHostFile(err);
    EXPECT_LE(took, ENDED_MS);
    EXPECT_EQ(ReadHostFile(err), "Tarvel.exe: the display went away\n");
    std::printf("Tarvel.exe ended %ld ms after the compositor (%s)\n", took, presenter);
  }
}

// Each end of a windowed run, the host's threads running: a failed step went through the exit
// that a lost display took.
TEST_F(DisplayLossTest, AWindowedRunEndsPromptlyHoweverItEnds) {
    struct Case {
        const char* what;
        const char* steps;
        bool terminated;  // ended by SIGTERM once shown
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"a failed step", "until 300 window NoSuchWindow\nquit\n", false, 1, "until"},
        {"quit", "quit\n", false, 0, ""},
        {"SIGTERM", "sleep 60000\nquit\n", true, 128 + SIGTERM, ""},
    };
    XServer x(480, 640);
    ASSERT_FALSE(x.display().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown = Here(std::string(c.what) + ".png");
        std::string err = shown + ".err";
        std::string script = WriteScript(device, std::string(c.what) + ".txt", "wait 300\ncapture " + shown + "\n" + c.steps);
        StartedProgram program({Program("Tarvel.exe")}, OnDisplay(x, {"TARVEL_SCRIPT=" + script}), "", err);
        ASSERT_TRUE(WaitForFile(shown, SHOWN_S)) << ReadHostFile(err);
        if (c.terminated) kill(program.pid, SIGTERM);
        EXPECT_EQ(program.WaitForExit(10), c.code) << ReadHostFile(err);
        EXPECT_NE(ReadHostFile(err).find(c.says), std::string::npos) << ReadHostFile(err);
    }
}

TEST_F(DisplayLossTest, TheSessionEndsOnceItsDisplayIsGoneForGood) {
    struct Case {
        bool crash;
        // A socket left behind is given the 10 s of a display that does not answer. An ended
        // server's socket is gone, unless another test's server, looking for a free number, left
        // one there meanwhile: that too is a display that does not answer.
        int withinS;
    };
    const Case cases[] = {{false, 25}, {true, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crash ? "killed" : "ended");
        XServer x(480, 640);
        ASSERT_FALSE(x.display().empty());
        // No script: a scripted launcher would go on headless where the display is missing.
        std::string err = Here(c.crash ? "session.killed.err" : "session.ended.err");
        StartedProgram session({BinPath("tarvel-session")}, OnDisplay(x, {}), "", err);
        HostStartMessaging();
        ASSERT_TRUE(ComesUp(u"Tarvel", SHOWN_S)) << ReadHostFile(err);
        HostStopMessaging();

        x.End(c.crash);
        EXPECT_EQ(session.WaitForExit(c.withinS), 0) << ReadHostFile(err);
        // A server of another test may take the display's name meanwhile: it is not ours either.
        EXPECT_NE(ReadHostFile(err).find("tarvel-session: the display (X " + x.display() + ")"), std::string::npos)
            << ReadHostFile(err);
    }
}

TEST_F(DisplayLossTest, TheSessionWaitsForADisplayThatWasNeverUp) {
    // A compositor's socket that nobody has made yet.
    std::vector<std::string> environment = Without(DeviceEnvironment(device), {"TARVEL_VIDEO", "DISPLAY"});
    environment.push_back("WAYLAND_DISPLAY=" + Here("no-compositor-yet"));
    environment.push_back("SDL_VIDEODRIVER=wayland");
    std::string err = Here("session.err");
    StartedProgram session({BinPath("tarvel-session")}, environment, "", err);
    // Longer than the 10 s after which a display that was up is taken for gone.
    EXPECT_EQ(session.WaitForExit(12), -1) << ReadHostFile(err);
    EXPECT_NE(ReadHostFile(err).find("no display"), std::string::npos) << ReadHostFile(err);
    kill(session.pid, SIGTERM);
    EXPECT_EQ(session.WaitForExit(10), 0);
}

}  // namespace
