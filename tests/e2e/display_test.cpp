// The launcher on real display servers. Under weston (headless backend, pixman renderer, SDL's
// Wayland driver, no X): its window shows in the compositor's own screenshot with what a headless
// run draws, touches from the compositor's touchscreen switch a tab and fling the list, and the
// pointer is hidden once the panel is touched. With no display at all a start says so and exits
// with 1 holding nothing, while a second start still reaches a running copy.
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/input-event-codes.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays.h"
#include "tests/support/installed_device.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string PROGRAMS = "Windows/Start Menu/Programs/";
// 480 x 640 with the status strip: strip 0-32 (its clock follows the host), list 80-560, tabs below.
const int WIDTH = 480, HEIGHT = 640;
const int BELOW_STATUS = 32;
const int LIST_TOP = 80, LIST_BOTTOM = 560, ROW = 72;
const int TAB_Y = 600;
const int MULTIMEDIA_TAB_X = 144;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether two pictures of the screen agree from a row on, by default below the status strip.
bool SameBelowStatus(const Picture& a, const Picture& b, int fromRow = BELOW_STATUS) {
    return SameFromRow(a, b, fromRow);
}

// The threads of a process, and whether it maps a library whose path has `part` in it.
int ThreadsOf(pid_t pid) {
    int count = 0;
    if (DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

bool Maps(pid_t pid, const std::string& part) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::vector<std::string> WithoutVideo(std::vector<std::string> environment) {
    std::vector<std::string> kept;
    for (const std::string& entry : environment) {
        for (const char* name : {"TARVEL_VIDEO=", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}) {
            if (entry.rfind(name, 0) == 0) goto dropped;
        }
        kept.push_back(entry);
    dropped:;
    }
    return kept;
}

class DisplayTest : public InstalledDeviceTest {
protected:
    void SetUp() override {
        InstalledDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        // A Multimedia list of many screens.
        for (int i = 10; i < 40; ++i) {
            std::string body = "\\Windows\\cprog.exe";
            WriteHostFile(device.Path(PROGRAMS + "Multimedia/Clip " + std::to_string(i) + ".lnk"),
                          std::to_string(body.size()) + "#" + body);
        }
    }
    // What a headless run of the same screen shows after the script's steps.
    Picture Headless(const std::string& steps, const std::string& name, const std::string& screen = "480x640") {
        std::string script = WriteScript(device, name + ".txt", steps + "wait 1000\ncapture " + Here(name) + "\nquit\n");
        EXPECT_EQ(RunProgram({tarvel}, DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script, "TARVEL_SCREEN=" + screen})), 0);
        return ReadPicture(Here(name));
    }
    // The compositor's screenshots until one agrees with `expected`; the last taken.
    static Picture ShotLike(const Compositor& compositor, const Picture& expected, int fromRow = BELOW_STATUS,
                            int limitMs = 10000) {
        auto end = Clock::now() + std::chrono::milliseconds(limitMs);
        Picture shot;
        do {
            shot = compositor.Screenshot();
            if (SameBelowStatus(shot, expected, fromRow)) break;
            Pause(100);
        } while (Clock::now() < end);
        return shot;
    }
    // Screenshots until two in a row agree: the list has come to rest.
    static Picture Settled(const Compositor& compositor) {
        Picture previous = compositor.Screenshot();
        auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            Pause(150);
            Picture next = compositor.Screenshot();
            if (SameBelowStatus(previous, next)) return next;
            previous = next;
        }
        return previous;
    }
    // A finger drawn from one height to another in steps `stepMs` apart, then lifted.
    static void Stroke(const Compositor& compositor, int fromY, int toY, int steps, int stepMs) {
        compositor.Seat("touch down 240 " + std::to_string(fromY));
        for (int i = 1; i <= steps; ++i) {
            Pause(stepMs);
            compositor.Seat("touch move 240 " + std::to_string(fromY + (toY - fromY) * i / steps));
        }
        compositor.Seat("touch up");
    }
};

TEST_F(DisplayTest, UnderWaylandTheWindowShowsAndTouchesSwitchATabAndFlingTheList) {
    Picture applications = Headless("", "applications.png");
    Picture multimedia = Headless("tap " + std::to_string(MULTIMEDIA_TAB_X) + " " + std::to_string(TAB_Y) + "\n",
                                  "multimedia.png");
    ASSERT_EQ(applications.width, WIDTH);

    Compositor compositor(WIDTH, HEIGHT);
    ASSERT_TRUE(compositor.started()) << compositor.Log();
    // The compositor's runtime folder, where the programs of the device also meet, but no display.
    std::vector<std::string> bare = WithoutVideo(compositor.Environment(DeviceEnvironment(device)));

    // No display at all: said, exit 1, and nothing held that would stop the next start.
    std::string errors = Here("nodisplay.err");
    StartedProgram lost({tarvel}, bare, "", errors);
    EXPECT_EQ(lost.WaitForExit(), 1);
    EXPECT_NE(ReadHostFile(errors).find("no display"), std::string::npos) << ReadHostFile(errors);

    StartedProgram shown({tarvel}, compositor.Environment(bare), "", Here("wayland.err"));
    // The window covers the output, drawn as a headless run draws it. The pointer may still be
    // over it: only rows below it are compared before the first touch.
    Picture first = ShotLike(compositor, applications, 200);
    ASSERT_EQ(first.width, WIDTH) << compositor.Log();
    int sameRows = 0;
    for (int y = 200; y < HEIGHT; ++y) sameRows += first.RowsEqual(y, applications, y);
    EXPECT_EQ(sameRows, HEIGHT - 200) << ReadHostFile(Here("wayland.err"));

    // A second start without a display still hands its command line to the running copy.
    EXPECT_EQ(RunProgram({tarvel}, bare), 16);

    // A tap on the Multimedia tab: its page, and no pointer left over it.
    compositor.Seat("pointer 100 100");
    compositor.Seat("touch down " + std::to_string(MULTIMEDIA_TAB_X) + " " + std::to_string(TAB_Y));
    compositor.Seat("touch up");
    Picture switched = ShotLike(compositor, multimedia);
    EXPECT_TRUE(SameBelowStatus(switched, multimedia)) << compositor.Log();

    // A quick stroke of 100 pixels flings the list on, far past the finger's way.
    Stroke(compositor, 420, 320, 4, 10);
    Picture flung = Settled(compositor);
    int shift = ListShift(switched, flung, LIST_TOP, LIST_BOTTOM, 2 * ROW);
    EXPECT_FALSE(SameBelowStatus(switched, flung));
    EXPECT_TRUE(shift == INT32_MIN || shift > 200) << shift;
    EXPECT_EQ(shown.WaitForExit(0), -1) << "the launcher ended";
}

// On an output of scale 2 every physical pixel is the launcher's own: the compositor's picture of
// 480 x 640 pixels is a headless run of that size, not a 240 x 320 one scaled up. The process has
// at most 4 threads at rest and maps no GL library (no renderer of SDL's). The seat's pointer rests
// at 100, 100 (200, 200 in physical pixels, its arrow twice as tall): rows below it are compared.
TEST_F(DisplayTest, UnderWaylandAtScaleTwoEveryPixelIsDrawnByFewThreadsWithoutGl) {
    Picture applications = Headless("", "applications.png");
    Compositor compositor(WIDTH / 2, HEIGHT / 2, 2);
    ASSERT_TRUE(compositor.started()) << compositor.Log();
    StartedProgram shown({tarvel}, compositor.Environment(WithoutVideo(DeviceEnvironment(device))), "",
                         Here("scaled.err"));
    const int belowPointer = 260;
    Picture shot = ShotLike(compositor, applications, belowPointer);
    ASSERT_EQ(shot.width, WIDTH) << compositor.Log();
    EXPECT_TRUE(SameBelowStatus(shot, applications, belowPointer)) << ReadHostFile(Here("scaled.err"));
    EXPECT_LE(ThreadsOf(shown.pid), 4);
    for (const char* library : {"libGL", "libEGL", "libgallium", "libLLVM", "dri/"})
        EXPECT_FALSE(Maps(shown.pid, library)) << library;
    EXPECT_FALSE(Maps(shown.pid, "libSDL2"));
}

// Whether a window showing `expected` from a row on is somewhere in the shot, wherever the shell
// put it.
bool ShowsSomewhere(const Picture& shot, const Picture& expected, int fromRow) {
    for (int top = 0; top + expected.height <= shot.height; ++top)
        for (int left = 0; left + expected.width <= shot.width; ++left) {
            bool same = true;
            for (int y = fromRow; same && y < expected.height; ++y)
                for (int x = 0; same && x < expected.width; ++x)
                    same = shot.At(left + x, top + y) == expected.At(x, y);
            if (same) return true;
        }
    return false;
}

// A shell that sizes the toplevel anew (a configure of 400 x 640 on an output of 480 x 640): the
// launcher lays itself out again and draws what a start of that size draws.
TEST_F(DisplayTest, UnderWaylandAConfigureOfAnotherSizeDrawsWhatAStartOfThatSizeDraws) {
    Picture applications = Headless("", "applications.png");
    Picture narrow = Headless("", "narrow.png", "400x640");
    ASSERT_EQ(narrow.width, 400);
    struct Case {
        const char* name;
        Compositor::Shell shell;
    } cases[] = {{.name = "kiosk", .shell = Compositor::Shell::Kiosk},
                 {.name = "desktop", .shell = Compositor::Shell::Desktop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compositor compositor(WIDTH, HEIGHT, 1, c.shell);
        ASSERT_TRUE(compositor.started()) << compositor.Log();
        std::string errors = Here(std::string(c.name) + "-sized.err");
        StartedProgram shown({tarvel}, compositor.Environment(WithoutVideo(DeviceEnvironment(device))), "", errors);
        ASSERT_TRUE(SameBelowStatus(ShotLike(compositor, applications), applications)) << ReadHostFile(errors);

        compositor.Seat("size 400 640");
        bool sized = false;
        for (auto end = Clock::now() + std::chrono::seconds(10); !sized && Clock::now() < end; Pause(100))
            sized = ShowsSomewhere(compositor.Screenshot(), narrow, BELOW_STATUS);
        EXPECT_TRUE(sized) << ReadHostFile(errors) << compositor.Log();
        EXPECT_EQ(shown.WaitForExit(0), -1) << "the launcher ended";
        kill(shown.pid, SIGTERM);
        shown.WaitForExit(10);
    }
}

// Whether every pixel of a picture from a row on is black.
bool BlackFromRow(const Picture& picture, int fromRow) {
    for (int y = fromRow; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if ((picture.At(x, y) & 0xFFFFFF) != 0) return false;
    return picture.width > 0;
}

// weston's kiosk shell ignores a minimise, and its desktop shell would hide the window with nothing
// to bring it back: either way a tap on the status strip leaves the launcher drawn, not an empty
// black window of ours. With a window list named, the kiosk shell is asked, keeps the launcher
// active, and the launcher is drawn again. Shown again, it answers a key at once.
TEST_F(DisplayTest, UnderWestonsShellsAStatusStripTapLeavesTheLauncherDrawn) {
    Picture applications = Headless("", "applications.png");
    Picture selected = Headless("key DOWN\n", "selected.png");
    ASSERT_FALSE(SameBelowStatus(applications, selected));
    struct Case {
        const char* name;
        Compositor::Shell shell;
        bool windowList;
    } cases[] = {{.name = "kiosk", .shell = Compositor::Shell::Kiosk, .windowList = false},
                 {.name = "desktop", .shell = Compositor::Shell::Desktop, .windowList = false},
                 {.name = "kiosk-listed", .shell = Compositor::Shell::Kiosk, .windowList = true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compositor compositor(WIDTH, HEIGHT, 1, c.shell, c.windowList);
        ASSERT_TRUE(compositor.started()) << compositor.Log();
        std::string errors = Here(std::string(c.name) + ".err");
        StartedProgram shown({tarvel}, compositor.Environment(WithoutVideo(DeviceEnvironment(device))), "", errors);
        // Drawn (below where the pointer rests), then tapped.
        Picture first = ShotLike(compositor, applications, 200);
        ASSERT_TRUE(SameBelowStatus(first, applications, 200)) << ReadHostFile(errors) << compositor.Log();

        compositor.Seat("touch down 240 16");
        compositor.Seat("touch up");
        Pause(1000);
        Picture after = compositor.Screenshot();
        ASSERT_EQ(after.width, WIDTH) << compositor.Log();
        EXPECT_FALSE(BlackFromRow(after, BELOW_STATUS));
        EXPECT_TRUE(SameBelowStatus(after, applications)) << ReadHostFile(errors);
        compositor.Seat("key " + std::to_string(KEY_DOWN));
        EXPECT_TRUE(SameBelowStatus(ShotLike(compositor, selected, BELOW_STATUS, 1000), selected));
        EXPECT_EQ(shown.WaitForExit(0), -1) << "the launcher ended";
        kill(shown.pid, SIGTERM);
        shown.WaitForExit(10);
    }
}

// The seat has a touchscreen: the pointer, resting over the window from the compositor's start, is
// hidden from the first frame; a mouse that moves brings it back.
TEST_F(DisplayTest, OnASeatWithTouchThePointerIsHiddenUntilAMouseMoves) {
    Picture applications = Headless("", "applications.png");
    Compositor compositor(WIDTH, HEIGHT);
    ASSERT_TRUE(compositor.started()) << compositor.Log();
    StartedProgram shown({tarvel}, compositor.Environment(WithoutVideo(DeviceEnvironment(device))), "", Here("pointer.err"));
    Picture first = ShotLike(compositor, applications);
    EXPECT_TRUE(SameBelowStatus(first, applications)) << ReadHostFile(Here("pointer.err"));

    compositor.Seat("pointer 300 300");
    Picture moved;
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end; Pause(100)) {
        moved = compositor.Screenshot();
        if (!SameBelowStatus(moved, applications)) break;
    }
    EXPECT_FALSE(SameBelowStatus(moved, applications)) << "no pointer drawn after the mouse moved";
    EXPECT_TRUE(SameFromRow(moved, applications, 340)) << "more changed than the pointer";
}

// Another client's window has the focus (it came up over the launcher): one click on an uncovered
// part of the launcher's first row activates the launcher and starts the row's program.
TEST_F(DisplayTest, UnderWaylandTheFirstClickOnAnInactiveWindowStartsTheRow) {
    std::string marker = Here("aardvark.txt");
    WriteHostFile(device.Path("Program Files/Aardvark/aardvark.sh"), "#!/bin/sh\nprintf 'started\\n' > '" + marker + "'\n",
                  true);
    std::string body = "\"\\Program Files\\Aardvark\\aardvark.sh\"";
    WriteHostFile(device.Path(PROGRAMS + "Applications/Aardvark.lnk"), std::to_string(body.size()) + "#" + body);
    Picture applications = Headless("", "applications.png");
    Compositor compositor(WIDTH, HEIGHT);
    ASSERT_TRUE(compositor.started()) << compositor.Log();
    std::vector<std::string> environment = compositor.Environment(WithoutVideo(DeviceEnvironment(device)));
    StartedProgram shown({tarvel}, environment, "", Here("click.err"));
    ASSERT_TRUE(SameBelowStatus(ShotLike(compositor, applications, 200), applications, 200)) << ReadHostFile(Here("click.err"));

    StartedProgram other({"/usr/bin/weston-flower"}, environment, "", Here("flower.err"));
    // The first row, 80-152, where the other window does not cover it.
    const int rowY = LIST_TOP + ROW / 2;
    int clickX = -1;
    for (auto end = Clock::now() + std::chrono::seconds(10); clickX < 0 && Clock::now() < end; Pause(100)) {
        Picture shot = compositor.Screenshot();
        if (SameBelowStatus(shot, applications, 200)) continue;  // not up yet
        for (int x = 20; x + 20 < WIDTH && clickX < 0; x += 10) {
            bool clear = true;
            for (int dx = -20; clear && dx <= 20; ++dx)
                for (int dy = -20; clear && dy <= 20; dy += 4) clear = shot.At(x + dx, rowY + dy) == applications.At(x + dx, rowY + dy);
            if (clear) clickX = x;
        }
    }
    ASSERT_GE(clickX, 0) << ReadHostFile(Here("flower.err")) << compositor.Log();
    compositor.Seat("pointer " + std::to_string(clickX) + " " + std::to_string(rowY));
    compositor.Seat("button down");
    compositor.Seat("button up");
    EXPECT_TRUE(WaitForFile(marker, 5)) << ReadHostFile(Here("click.err"));
    kill(other.pid, SIGTERM);
}

// With an X server named as well (Xwayland under a compositor), the window goes to the compositor.
TEST_F(DisplayTest, WithBothDisplaysNamedTheWindowIsOnTheCompositor) {
    Picture applications = Headless("", "applications.png");
    Compositor compositor(WIDTH, HEIGHT);
    ASSERT_TRUE(compositor.started()) << compositor.Log();
    XServer x(WIDTH, HEIGHT);
    ASSERT_FALSE(x.display().empty());
    std::vector<std::string> both;
    for (const std::string& entry : compositor.Environment(WithoutVideo(DeviceEnvironment(device))))
        if (entry.rfind("SDL_VIDEODRIVER=", 0) != 0) both.push_back(entry);
    both.push_back("DISPLAY=" + x.display());
    StartedProgram shown({tarvel}, both, "", Here("both.err"));
    Picture shot = ShotLike(compositor, applications, 200);
    EXPECT_TRUE(SameBelowStatus(shot, applications, 200)) << ReadHostFile(Here("both.err"));
    // Nothing of ours on the X server.
    std::string found = Here("x-windows.txt");
    StartedProgram search({"/usr/bin/xdotool", "search", "--class", "org.tarvel"}, x.Environment(EnvironmentWith({})),
                          found);
    search.WaitForExit(10);
    EXPECT_EQ(ReadHostFile(found), "");
}

}  // namespace
