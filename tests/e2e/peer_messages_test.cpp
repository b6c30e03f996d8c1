// The host layer across real processes: one program finds another's window by class, posts it a
// command, sends it messages and ends it; a scripted run captures what a program drew.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

// The peer program's command: its path, then the arguments.
std::vector<std::string> Peer(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{BinPath("peer.exe")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

TEST(PeerMessages, FindPostSendAndCloseAcrossProcesses) {
    TempDevice device;
    StartedProgram shown(Peer({"-class", "PeerWindow"}), DeviceEnvironment(device));
    ASSERT_GT(shown.pid, 0);
    StartedProgram finder(Peer({"-find", "PeerWindow"}), DeviceEnvironment(device));
    ASSERT_GT(finder.pid, 0);
    // 0: found, posted, handled, answered, raised, and closed by the sent WM_CLOSE.
    EXPECT_EQ(finder.WaitForExit(), 0);
    EXPECT_EQ(shown.WaitForExit(), 0);
    EXPECT_EQ(device.ReadFile("peer-marker.txt"), "1234");
}

TEST(PeerMessages, NoWindowOfThatClassIsFound) {
    TempDevice device;
    // Shown once its capture is written, and there until a finder closes it.
    std::string up = device.parent() + "/up.png";
    std::string script = WriteScript(device, "shown.txt", "capture " + up + "\nuntil 20000 no window PeerWindow\n");
    StartedProgram shown(Peer({"-class", "PeerWindow"}), DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}));
    ASSERT_GT(shown.pid, 0);
    ASSERT_TRUE(WaitForFile(up));
    // Another device is another set of programs: its windows are not ours to find.
    TempDevice other;
    StartedProgram finder(Peer({"-find", "PeerWindow", "-timeout", "500"}), DeviceEnvironment(other));
    EXPECT_EQ(finder.WaitForExit(), 10);
    // The window was there all the while: a finder of its own device finds and closes it.
    EXPECT_EQ(RunProgram(Peer({"-find", "PeerWindow"}), DeviceEnvironment(device)), 0);
    EXPECT_EQ(shown.WaitForExit(), 0);
}

TEST(PeerMessages, ScriptedRunCapturesWhatTheProgramDrew) {
    TempDevice device;
    std::string capture = device.parent() + "/shot.png";
    std::string script =
        WriteScript(device, "run.txt", "# the peer draws three bands\n\nwait 100\ncapture " + capture + "\nquit\n");
    ASSERT_EQ(RunProgram(Peer({}), DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script, "TARVEL_SCREEN=240x320"})), 0);
    Picture shot;
    ASSERT_TRUE(ReadPicture(capture, &shot));
    ASSERT_EQ(shot.width, 240);
    ASSERT_EQ(shot.height, 320);
    // The window fills the work area below the host's task bar (26 pixels at this size).
    struct Probe {
        int x, y;
        uint32_t color;
    };
    const Probe probes[] = {
        {5, 26 + 5, 0xFFFFFF},   {120, 26 + 30, 0xC81E1E}, {120, 26 + 95, 0x1EA03C},
        {120, 26 + 155, 0x1E3CC8}, {5, 26 + 155, 0xFFFFFF},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
        EXPECT_EQ(shot.At(probe.x, probe.y), probe.color);
    }
    // The host bars are drawn over the top and the bottom.
    EXPECT_NE(shot.At(120, 3), 0xFFFFFFu);
    EXPECT_NE(shot.At(120, 318), 0xFFFFFFu);
}

TEST(PeerMessages, ArgumentsReachTheProgramAsOneQuotedCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::u16string expected;
    };
    const Case cases[] = {
        {{"-echo"}, u"-echo"},
        {{"-echo", "-system", "two words"}, u"-echo -system \"two words\""},
        {{"-echo", ""}, u"-echo \"\""},
        {{"-echo", "say \"hi\""}, u"-echo \"say \\\"hi\\\"\""},
        {{"-echo", "dir\\ with\\"}, u"-echo \"dir\\ with\\\\\""},
        {{"-echo", "\xc3\xa9t\xc3\xa9"}, u"-echo \u00e9t\u00e9"},
    };
    for (const auto& row : cases) {
        TempDevice device;
        ASSERT_EQ(RunProgram(Peer(row.arguments), DeviceEnvironment(device)), 0);
        std::string bytes = device.ReadFile("peer-marker.txt");
        std::u16string got(bytes.size() / 2, u'\0');
        std::memcpy(got.data(), bytes.data(), got.size() * 2);
        EXPECT_TRUE(got == row.expected) << bytes;
    }
}

TEST(PeerMessages, BadScriptLineIsReportedWithItsNumber) {
    TempDevice device;
    std::string script = WriteScript(device, "bad.txt", "wait 10\n\njump 3 4\n");
    std::string errors = device.parent() + "/errors.txt";
    StartedProgram run(Peer({}), DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}), "", errors);
    int code = run.WaitForExit();
    ASSERT_TRUE(code >= 0 && code < 128) << "it did not end by itself: " << code;
    EXPECT_NE(code, 0);
    std::string text = ReadHostFile(errors);
    EXPECT_NE(text.find(":3:"), std::string::npos) << text;
    EXPECT_NE(text.find("jump"), std::string::npos) << text;
}

}  // namespace
