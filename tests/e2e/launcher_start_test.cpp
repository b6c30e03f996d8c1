// The launcher as real processes on one device: a second start hands its command line to the
// running copy and ends with 16; the first start writes the settings; a long folder is cached.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include "tests/support/temp_device.h"

extern char** environ;

namespace {

const std::string DEVICE_TOOL = std::string(TARVEL_BIN_DIR) + "/tarvel-device";
const std::string REG = std::string(TARVEL_BIN_DIR) + "/tarvel-reg";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// One program of the device run as its own process, with the device and the video mode set.
struct Process {
    pid_t pid = -1;

    Process(const TempDevice& device, const std::vector<std::string>& argv, const std::string& script = "") {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            if (entry.rfind("TARVEL_", 0) != 0) env.push_back(entry);
        }
        env.push_back("TARVEL_DEVICE=" + device.root());
        env.push_back("TARVEL_VIDEO=headless");
        if (!script.empty()) env.push_back("TARVEL_SCRIPT=" + script);
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), envp.data()) != 0) pid = -1;
    }
    ~Process() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The exit code, or -1 when it did not end in time (it is then killed).
    int Wait(int seconds = 30) {
        for (int waited = 0; waited < seconds * 100; ++waited) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
};

// A captured screen's rows from firstRow down, as RGBA bytes; empty when it cannot be read.
std::vector<unsigned char> PictureRows(const std::string& path, int firstRow) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    size_t skip = static_cast<size_t>(firstRow) * PNG_IMAGE_ROW_STRIDE(image);
    return std::vector<unsigned char>(pixels.begin() + std::min(skip, pixels.size()), pixels.end());
}

// Below the status strip, whose clock and battery follow the host.
const int BELOW_STATUS = 16;

bool WaitForFile(const std::string& path, int seconds = 20) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string RegQuery(const TempDevice& device, const std::string& key, const std::string& value) {
    std::string out = device.parent() + "/query.txt";
    std::string command = "TARVEL_DEVICE='" + device.root() + "' '" + REG + "' query '" + key + "' /v " + value +
                          " > '" + out + "' 2>&1";
    if (std::system(command.c_str()) != 0) return "<failed>";
    std::string text = ReadFile(out);
    size_t at = text.find("REG_SZ");
    if (at == std::string::npos) return "<no REG_SZ>";
    std::string data = text.substr(at + 6);
    data.erase(0, data.find_first_not_of(" \t"));
    data.erase(data.find_last_not_of(" \t\r\n") + 1);
    return data;
}

const std::string PROGRAMS = "Windows/Start Menu/Programs/";
const std::string PROGRAM_FOLDER = "Program Files/Tarvel/";

class LauncherStartTest : public ::testing::Test {
protected:
    TempDevice device;
    std::string TARVEL;  // as installed in the device
    void SetUp() override {
        std::string command = "'" + DEVICE_TOOL + "' '" + device.root() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        TARVEL = device.Path(PROGRAM_FOLDER + "Tarvel.exe");
        ASSERT_TRUE(std::filesystem::exists(TARVEL));
    }
    std::string Script(const std::string& name, const std::string& lines) {
        std::string path = device.parent() + "/" + name;
        WriteFile(path, lines);
        return path;
    }
};

TEST_F(LauncherStartTest, ASecondStartHandsOverItsCommandLineAndEnds) {
    std::string before = device.parent() + "/before.png";
    std::string after = device.parent() + "/after.png";
    // The running copy shows its first page, lets the second copy act, then shows what it has.
    Process running(device, {TARVEL},
                    Script("running.txt", "wait 500\ncapture " + before + "\nsleep 5000\nwait 500\ncapture " + after +
                                              "\nquit\n"));
    ASSERT_GT(running.pid, 0);
    ASSERT_TRUE(WaitForFile(before));
    ASSERT_FALSE(std::filesystem::exists(device.Path(PROGRAM_FOLDER + "sSys.dat")));

    Process second(device, {TARVEL, "-system"});
    EXPECT_EQ(second.Wait(), 16);

    EXPECT_EQ(running.Wait(), 0);
    // Only the running copy can have opened System Tools: its cache file now exists.
    EXPECT_TRUE(std::filesystem::exists(device.Path(PROGRAM_FOLDER + "sSys.dat")));
    ASSERT_TRUE(std::filesystem::exists(after));
    EXPECT_NE(PictureRows(before, BELOW_STATUS), PictureRows(after, BELOW_STATUS));
}

TEST_F(LauncherStartTest, TheFirstStartWritesTheSixSettings) {
    Process launcher(device, {TARVEL}, Script("quit.txt", "wait 200\nquit\n"));
    EXPECT_EQ(launcher.Wait(), 0);
    const char* names[] = {"ExitOnMinimize", "ExitOnAction", "FastGraphics", "FullScreen", "Skin", "Language"};
    const char* values[] = {"0", "0", "0", "1", "default", "english"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(RegQuery(device, "HKCU\\Software\\Morvane\\Tarvel", names[i]), values[i]);
    }
}

TEST_F(LauncherStartTest, AFolderOf3000ShortcutsIsCachedAndReadBackWhole) {
    std::string body = "\\Windows\\cprog.exe";
    std::filesystem::remove_all(device.Path(PROGRAMS + "Applications"));
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "App %04d.lnk", 2999 - i);
        device.WriteFile(PROGRAMS + "Applications/" + name, std::to_string(body.size()) + "#" + body);
    }
    std::string first = device.parent() + "/first.png";
    std::string second = device.parent() + "/second.png";
    Process scan(device, {TARVEL}, Script("scan.txt", "wait 1000\ncapture " + first + "\nquit\n"));
    EXPECT_EQ(scan.Wait(), 0);
    std::string cache = ReadFile(device.Path(PROGRAM_FOLDER + "sApps.dat"));
    ASSERT_EQ(cache.size(), 3000 * 660u);
    for (int i : {0, 1, 1500, 2999}) {
        SCOPED_TRACE(i);
        char expected[32];
        std::snprintf(expected, sizeof(expected), "App %04d", i);
        std::string name;
        for (int k = 0; expected[k] != 0; ++k) name += std::string{expected[k], '\0'};
        EXPECT_EQ(cache.substr(i * 660 + 8, name.size() + 2), name + std::string(2, '\0'));
    }
    // The second start reads the cache instead of the folder: the page looks the same.
    std::filesystem::remove_all(device.Path(PROGRAMS + "Applications"));
    Process cached(device, {TARVEL}, Script("cached.txt", "wait 1000\ncapture " + second + "\nquit\n"));
    EXPECT_EQ(cached.Wait(), 0);
    EXPECT_EQ(ReadFile(device.Path(PROGRAM_FOLDER + "sApps.dat")), cache);
    std::vector<unsigned char> firstRows = PictureRows(first, BELOW_STATUS);
    EXPECT_FALSE(firstRows.empty());
    EXPECT_EQ(firstRows, PictureRows(second, BELOW_STATUS));
}

}  // namespace
