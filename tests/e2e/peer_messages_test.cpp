// The host layer across real processes: one program finds another's window by class, posts it a
// command, sends it messages and ends it; a scripted run captures what a program drew.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_device.h"

extern char** environ;

namespace {

const std::string PEER = std::string(TARVEL_BIN_DIR) + "/peer.exe";

struct PeerProcess {
    pid_t pid = -1;

    PeerProcess(const TempDevice& device, const std::vector<std::string>& arguments,
                const std::vector<std::string>& extraEnvironment = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("TARVEL_", 0) != 0) env.push_back(*e);
        }
        env.push_back("TARVEL_DEVICE=" + device.root());
        env.push_back("TARVEL_VIDEO=headless");
        for (const auto& e : extraEnvironment) env.push_back(e);
        std::vector<std::string> argv{PEER};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args, envp;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid, PEER.c_str(), nullptr, nullptr, args.data(), envp.data()) != 0) pid = -1;
    }

    // The exit code, or -1 when it did not end in time.
    int Wait(int seconds = 20) {
        for (int i = 0; i < seconds * 50; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    // Asked to end first, so that it removes its socket; killed when it does not.
    ~PeerProcess() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        if (Wait(2) == -1 && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

bool ReadPng(const std::string& path, Picture* picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

TEST(PeerMessages, FindPostSendAndCloseAcrossProcesses) {
    TempDevice device;
    PeerProcess shown(device, {"-class", "PeerWindow"});
    ASSERT_GT(shown.pid, 0);
    PeerProcess finder(device, {"-find", "PeerWindow"});
    ASSERT_GT(finder.pid, 0);
    // 0: found, posted, handled, answered, raised, and closed by the sent WM_CLOSE.
    EXPECT_EQ(finder.Wait(), 0);
    EXPECT_EQ(shown.Wait(), 0);
    EXPECT_EQ(device.ReadFile("peer-marker.txt"), "1234");
}

TEST(PeerMessages, NoWindowOfThatClassIsFound) {
    TempDevice device;
    PeerProcess shown(device, {"-class", "PeerWindow"});
    ASSERT_GT(shown.pid, 0);
    // Another device is another set of programs: its windows are not ours to find.
    TempDevice other;
    // It keeps looking for some seconds, long after the shown window is there.
    PeerProcess finder(other, {"-find", "PeerWindow"});
    EXPECT_EQ(finder.Wait(), 10);
}

TEST(PeerMessages, ScriptedRunCapturesWhatTheProgramDrew) {
    TempDevice device;
    std::string capture = device.parent() + "/shot.png";
    std::string script = device.parent() + "/run.txt";
    std::ofstream(script) << "# the peer draws three bands\n\nwait 100\ncapture " << capture << "\nquit\n";
    PeerProcess run(device, {}, {"TARVEL_SCRIPT=" + script, "TARVEL_SCREEN=240x320"});
    ASSERT_EQ(run.Wait(), 0);
    Picture shot;
    ASSERT_TRUE(ReadPng(capture, &shot));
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
        PeerProcess echo(device, row.arguments);
        ASSERT_EQ(echo.Wait(), 0);
        std::string bytes = device.ReadFile("peer-marker.txt");
        std::u16string got(bytes.size() / 2, u'\0');
        std::memcpy(got.data(), bytes.data(), got.size() * 2);
        EXPECT_TRUE(got == row.expected) << bytes;
    }
}

TEST(PeerMessages, BadScriptLineIsReportedWithItsNumber) {
    TempDevice device;
    std::string script = device.parent() + "/bad.txt";
    std::ofstream(script) << "wait 10\n\njump 3 4\n";
    std::string errors = device.parent() + "/errors.txt";
    // Run through a shell-free redirect: the child's stderr goes to a file.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env{"TARVEL_DEVICE=" + device.root(), "TARVEL_VIDEO=headless", "TARVEL_SCRIPT=" + script};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = PEER;
    char* args[] = {program.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, PEER.c_str(), &actions, nullptr, args, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(":3:"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("jump"), std::string::npos) << text.str();
}

}  // namespace
