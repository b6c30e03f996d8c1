// Finding an application in the real launcher: the index strip of a new device (IndexLetters on)
// leads to a letter's first row, and typed text (the scripted type verb headless, real keys under
// Xvfb through SDL's text input and through the X11 presenter, a Wayland seat's keys) selects an
// item that Return starts.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/displays.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

const std::string PROGRAMS = "Windows/Start Menu/Programs/";
const char* const WORDS[26] = {"Alpha",  "Bravo",   "Charlie", "Delta",  "Echo",    "Foxtrot", "Golf",
                               "Hotel",  "India",   "Juliett", "Kilo",   "Lima",    "Mike",    "November",
                               "Oscar",  "Papa",    "Quebec",  "Romeo",  "Sierra",  "Tango",   "Uniform",
                               "Victor", "Whiskey", "Xray",    "Yankee", "Zulu"};
// At 240 x 320 with the status strip the list is 40-280; its top row's middle is 58.
const int LIST_TOP = 40;
const int LIST_HEIGHT = 240;

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

class FindTest : public ::testing::Test {
protected:
    TempDevice device;
    std::string tarvel;

    // A new device, and Alpha..Zulu in Applications beside its samples, each noting its start in
    // words.log.
    void SetUp() override {
        ToolRun run = RunTool(device, "tarvel-device", {device.root()});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
        for (const char* word : WORDS) {
            std::string lower = word;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            WriteHostFile(device.Path("Program Files/Words/" + lower + ".exe"),
                          "#!/bin/sh\nprintf '%s\\n' \"$(basename \"$0\")\" >> \"$(dirname \"$0\")/words.log\"\n", true);
            std::string target = "\"\\Program Files\\Words\\" + lower + ".exe\"";
            WriteHostFile(device.Path(PROGRAMS + "Applications/" + word + ".lnk"),
                          std::to_string(target.size()) + "#" + target);
        }
    }
    std::string Log() { return device.Path("Program Files/Words/words.log"); }
    std::string Here(const std::string& name) { return device.parent() + "/" + name; }
    int Run(const std::string& script, const std::vector<std::string>& env = {}) {
        std::vector<std::string> extra{"TARVEL_SCRIPT=" + WriteScript(device, "script.txt", script)};
        extra.insert(extra.end(), env.begin(), env.end());
        return RunProgram({tarvel}, DeviceEnvironment(device, extra));
    }
    static int LetterY(int p) { return LIST_TOP + (2 * p + 1) * LIST_HEIGHT / 52; }
};

// The 14th letter: November comes to the top, and a tap there starts it. A device whose user
// turned the option off has every letter lead to the top, where Alarm Clock (a sample) is.
TEST_F(FindTest, ATouchAtALetterThenATapOnTheTopRowStartsThatLettersItem) {
    std::string script = "wait 500\ntap 230 " + std::to_string(LetterY(13)) + "\nwait 100\ntap 120 58\nsleep 500\nquit\n";
    ASSERT_EQ(Run(script), 0);
    ASSERT_TRUE(WaitForFile(Log()));
    EXPECT_EQ(ReadHostFile(Log()), "november.exe\n");

    ASSERT_EQ(RunTool(device, "tarvel-reg", {"add", "HKCU\\Software\\Morvane\\Tarvel", "/v", "IndexLetters", "/t", "REG_SZ",
                                             "/d", "0", "/f"})
                  .code,
              0);
    std::string samples = device.Path("Program Files/Samples/launched.log");
    std::filesystem::remove(samples);
    ASSERT_EQ(Run(script), 0);
    ASSERT_TRUE(WaitForFile(samples));
    EXPECT_EQ(ReadHostFile(samples), "alarm.sh \n");
    EXPECT_EQ(ReadHostFile(Log()), "november.exe\n");
}

TEST_F(FindTest, TypingZuAndReturnStartsZulu) {
    ASSERT_EQ(Run("wait 500\ntype zu\nkey RETURN\nsleep 500\nquit\n"), 0);
    ASSERT_TRUE(WaitForFile(Log()));
    EXPECT_EQ(ReadHostFile(Log()), "zulu.exe\n");
}

// Real keys on an X display: the SDL window's text input gives the letters. Return is pressed once
// the screen shows Zulu selected, as a headless run of the same letters shows it.
TEST_F(FindTest, TypingZuAndReturnOnAnXDisplayStartsZulu) {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    std::string typed = Here("typed.png");
    ASSERT_EQ(Run("wait 1000\ntype zu\nwait 100\ncapture " + typed + "\nquit\n"), 0);
    Picture expected = ReadPicture(typed);
    ASSERT_GT(expected.width, 0);

    XServer x(240, 320);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::string shown = Here("shown.png");
    std::vector<std::string> environment;
    for (const std::string& entry :
         DeviceEnvironment(device, {"TARVEL_SCRIPT=" + WriteScript(device, "script.txt",
                                                                   "wait 1000\ncapture " + shown + "\nsleep 20000\nquit\n"),
                                    "TARVEL_VIDEO=sdl", "DISPLAY=" + x.display()})) {
        std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        environment.push_back(entry);
    }
    StartedProgram launcher({tarvel}, environment, "", Here("err.txt"));
    ASSERT_TRUE(WaitForFile(shown)) << ReadHostFile(Here("err.txt"));
    // Typed at the focus, through the server's test extension: keys sent to a named window are
    // synthetic, and the input method takes none.
    std::string xdotool = "DISPLAY=" + x.display() + " xdotool";
    EXPECT_EQ(std::system((xdotool + " search --sync --name Tarvel windowfocus %1 > /dev/null 2>&1").c_str()), 0);
    // SDL takes the window's focus a moment after the server gives it, and drops text typed before:
    // a busy machine may need the letters again (Escape first clears what did arrive).
    bool selected = false;
    for (int attempt = 0; attempt < 5 && !selected; ++attempt) {
        EXPECT_EQ(std::system((xdotool + " key Escape sleep 0.3 type --delay 40 zu > /dev/null 2>&1").c_str()), 0);
        // The list below the title bar, whose text goes after two seconds.
        for (int i = 0; i < 15 && !selected; ++i) {
            selected = SameFromRow(x.Screenshot(), expected, LIST_TOP);
            if (!selected) usleep(100000);
        }
    }
    EXPECT_TRUE(selected) << "the screen never showed Zulu selected";
    EXPECT_EQ(std::system((xdotool + " key Return > /dev/null 2>&1").c_str()), 0);
    EXPECT_TRUE(WaitForFile(Log())) << ReadHostFile(Here("err.txt"));
    EXPECT_EQ(ReadHostFile(Log()), "zulu.exe\n");
    kill(launcher.pid, SIGTERM);
    launcher.WaitForExit();
}

// Our own presenters type through xkbcommon: the letters of real keys on an X display (through the
// X11 presenter) and from a Wayland seat select Zulu, as the same letters do headless, and Return
// starts it.
TEST_F(FindTest, TypingZuAndReturnThroughTheX11AndWaylandPresentersStartsZulu) {
    std::string typed = Here("typed.png");
    ASSERT_EQ(Run("wait 1000\ntype zu\nwait 100\ncapture " + typed + "\nquit\n"), 0);
    Picture expected = ReadPicture(typed);
    ASSERT_GT(expected.width, 0);
    std::string started = Here("start.png");
    ASSERT_EQ(Run("wait 1000\ncapture " + started + "\nquit\n"), 0);
    Picture start = ReadPicture(started);
    auto selected = [&](const std::function<Picture()>& screenshot) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5); std::chrono::steady_clock::now() < end;
             usleep(100000))
            if (SameFromRow(screenshot(), expected, LIST_TOP)) return true;
        return false;
    };
    // The launcher's environment on a display: the device's, without its headless presenter.
    auto onDisplay = [&](const std::vector<std::string>& display) { return Without(display, {"TARVEL_VIDEO"}); };
    {
        SCOPED_TRACE("x11");
        std::filesystem::remove(Log());
        XServer x(240, 320);
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
        StartedProgram launcher({tarvel}, onDisplay(x.Environment(DeviceEnvironment(device, {"TARVEL_VIDEO=x11"}))), "",
                                Here("x11.err"));
        std::string xdotool = "DISPLAY=" + x.display() + " xdotool";
        EXPECT_EQ(std::system((xdotool + " search --sync --onlyvisible --class org.tarvel.Tarvel windowfocus --sync %1 > /dev/null 2>&1").c_str()), 0);
        EXPECT_EQ(std::system((xdotool + " type --delay 40 zu > /dev/null 2>&1").c_str()), 0);
        EXPECT_TRUE(selected([&] { return x.Screenshot(); })) << ReadHostFile(Here("x11.err"));
        EXPECT_EQ(std::system((xdotool + " key Return > /dev/null 2>&1").c_str()), 0);
        EXPECT_TRUE(WaitForFile(Log(), 5)) << ReadHostFile(Here("x11.err"));
        EXPECT_EQ(ReadHostFile(Log()), "zulu.exe\n");
        kill(launcher.pid, SIGTERM);
        launcher.WaitForExit();
    }
    {
        SCOPED_TRACE("wayland");
        std::filesystem::remove(Log());
        Compositor compositor(240, 320);
        ASSERT_TRUE(compositor.started()) << compositor.Log();
        StartedProgram launcher({tarvel}, onDisplay(compositor.Environment(DeviceEnvironment(device))), "", Here("wayland.err"));
        // Drawn as at a start (the compositor made it active, its keyboard focus sent before), then
        // the keys: Z, U, and Return.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             !SameFromRow(compositor.Screenshot(), start, LIST_TOP) && std::chrono::steady_clock::now() < end;)
            usleep(100000);
        compositor.Seat("key " + std::to_string(KEY_Z));
        compositor.Seat("key " + std::to_string(KEY_U));
        EXPECT_TRUE(selected([&] { return compositor.Screenshot(); })) << ReadHostFile(Here("wayland.err"));
        compositor.Seat("key " + std::to_string(KEY_ENTER));
        EXPECT_TRUE(WaitForFile(Log(), 5)) << ReadHostFile(Here("wayland.err"));
        EXPECT_EQ(ReadHostFile(Log()), "zulu.exe\n");
        kill(launcher.pid, SIGTERM);
        launcher.WaitForExit();
    }
}

}  // namespace
