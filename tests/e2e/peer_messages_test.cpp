// The host layer across real processes: one program finds another's window by class, posts it a
// command, sends it messages and ends it; a scripted run captures what a program drew.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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

// Clock ticks of CPU time a process has used.
long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stol(field);
        if (i == 15) system = std::stol(field);
    }
    return user + system;
}

// A receiver with few descriptors, flooded with connections that send nothing or half a request:
// it sheds what it cannot hold instead of spinning on its listening socket, closes every
// connection that never sends a whole request, and answers a real request afterwards.
TEST(PeerMessages, AFloodOfSilentConnectionsIsShedAndTimedOut) {
    TempDevice device;
    std::string runtime = device.parent() + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    std::vector<std::string> environment = DeviceEnvironment(device, {"XDG_RUNTIME_DIR=" + runtime});
    StartedProgram shown({"/bin/sh", "-c", "ulimit -n 40 && exec \"$0\" -class PeerFlood", BinPath("peer.exe")}, environment);
    ASSERT_GT(shown.pid, 0);
    // Its socket, once its window is listed beside it.
    std::string socketPath;
    for (int i = 0; i < 200 && socketPath.empty(); ++i) {
        std::error_code ignored;
        for (const auto& folder : std::filesystem::directory_iterator(runtime, ignored)) {
            std::string base = folder.path().string() + "/" + std::to_string(shown.pid);
            if (std::filesystem::exists(base + ".win")) socketPath = base + ".sock";
        }
        if (socketPath.empty()) usleep(50 * 1000);
    }
    ASSERT_FALSE(socketPath.empty());

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    std::vector<int> flood;
    // A busy machine accepts slowly: attempts go on, for at most two seconds, until 120 are in.
    for (int attempt = 0; flood.size() < 120 && attempt < 1000; ++attempt) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);  // its backlog is full for the moment
            usleep(2000);
            continue;
        }
        if (flood.size() % 3 == 0) {
            // A connection the receiver has shed already refuses the bytes.
            ssize_t sent = send(fd, "TRVL half a request", 19, MSG_NOSIGNAL);
            EXPECT_TRUE(sent == 19 || (sent < 0 && (errno == EPIPE || errno == ECONNRESET))) << errno;
        }
        flood.push_back(fd);
    }
    EXPECT_GT(flood.size(), 60u);

    long before = CpuTicks(shown.pid);
    usleep(500 * 1000);
    long used = CpuTicks(shown.pid) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 10) << "CPU time used in half a second of rest, in clock ticks";

    // Every one is closed by the receiver, shed at once or after its request's deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    size_t open = flood.size();
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        open = 0;
        for (int fd : flood) {
            char byte;
            ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
            if (got < 0 && errno == EAGAIN) ++open;
        }
        if (open > 0) usleep(50 * 1000);
    }
    EXPECT_EQ(open, 0u) << "connections still open after 3 s";
    for (int fd : flood) close(fd);

    StartedProgram finder(Peer({"-find", "PeerFlood"}), environment);
    EXPECT_EQ(finder.WaitForExit(), 0);
    EXPECT_EQ(shown.WaitForExit(), 0);
}

}  // namespace
