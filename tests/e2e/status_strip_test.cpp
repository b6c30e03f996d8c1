// The launcher's status strip as a user sees it: a headless scripted run with the status values
// set in the hive by the registry tool, at both scales; a value changed by the tool while the run
// sleeps shows in the next capture.
#include <gtest/gtest.h>
#include <png.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_device.h"
#include "win32.h"

extern char** environ;

namespace {

const std::string TARVEL = std::string(TARVEL_BIN_DIR) + "/Tarvel.exe";
const std::string REG = std::string(TARVEL_BIN_DIR) + "/tarvel-reg";
const std::string SKIN_FOLDER = "Program Files/Tarvel/";

struct Launcher {
    pid_t pid = -1;
    Launcher(const TempDevice& device, const std::string& screen, const std::string& script) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::string(*e).rfind("TARVEL_", 0) != 0) env.push_back(*e);
        }
        env.push_back("TARVEL_DEVICE=" + device.root());
        env.push_back("TARVEL_VIDEO=headless");
        env.push_back("TARVEL_STATE=registry");
        env.push_back("TARVEL_SCREEN=" + screen);
        env.push_back("TARVEL_SCRIPT=" + script);
        std::vector<char*> args = {const_cast<char*>(TARVEL.c_str()), nullptr};
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid, TARVEL.c_str(), nullptr, nullptr, args.data(), envp.data()) != 0) pid = -1;
    }
    ~Launcher() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    int Wait(int seconds = 30) {
        for (int i = 0; i < seconds * 100; ++i) {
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

bool WaitForFile(const std::string& path, int seconds = 20) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// tarvel-reg add KEY /v NAME /t TYPE /d DATA /f, as a person would type it.
int RegAdd(const TempDevice& device, const std::string& key, const std::string& name, const std::string& type,
           const std::string& data) {
    std::string command = "TARVEL_DEVICE='" + device.root() + "' '" + REG + "' add '" + key + "' /v '" + name +
                          "' /t " + type + " /d '" + data + "' /f > /dev/null";
    return std::system(command.c_str());
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool ReadPicture(const std::string& path, Picture* picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->pixels.resize(static_cast<size_t>(picture->width) * picture->height);
    for (size_t i = 0; i < picture->pixels.size(); ++i) {
        picture->pixels[i] = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    }
    return true;
}

// The skin's top band as the launcher holds it: the picture stretched to 240 units by the
// host's own StretchBlt, as the skin loader does.
Picture SkinBand(int scale) {
    Picture band;
    HBITMAP decoded = SHLoadImageFile(TEXT("\\Program Files\\Tarvel\\default.png"));
    if (decoded == NULL) return band;
    BITMAP info = {};
    GetObjectW(decoded, sizeof info, &info);
    HDC source = CreateCompatibleDC(NULL);
    HGDIOBJ keep = SelectObject(source, decoded);
    HDC surface = CreateCompatibleDC(NULL);
    HBITMAP bitmap = CreateCompatibleBitmap(surface, 240 * scale, 125 * scale);
    HGDIOBJ keepSurface = SelectObject(surface, bitmap);
    StretchBlt(surface, 0, 0, 240 * scale, 125 * scale, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    band.width = 240 * scale;
    band.height = 16 * scale;
    for (int y = 0; y < band.height; ++y) {
        for (int x = 0; x < band.width; ++x) {
            COLORREF c = GetPixel(surface, x, y);
            band.pixels.push_back((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        }
    }
    SelectObject(surface, keepSurface);
    SelectObject(source, keep);
    DeleteObject(bitmap);
    DeleteObject(decoded);
    DeleteDC(surface);
    DeleteDC(source);
    return band;
}

// Each strip column from x (units), width units wide, shows skin column skinX (+ k) whole.
void ExpectCopied(const Picture& shot, const Picture& skin, int scale, int x, int skinX, int width, bool column,
                  const char* what) {
    SCOPED_TRACE(what);
    for (int k = 0; k < width * scale; ++k) {
        int from = column ? skinX * scale : skinX * scale + k;
        for (int y = 0; y < 16 * scale; ++y) {
            ASSERT_EQ(shot.At(x * scale + k, y), skin.At(from, y)) << "strip x " << x * scale + k << ", y " << y;
        }
    }
}

// Pixels of a band of the strip that differ from its empty background: drawn text.
int TextPixels(const Picture& shot, int scale, int left, int right) {
    int count = 0;
    for (int y = scale; y < 15 * scale; ++y) {
        uint32_t background = shot.At(21 * scale, y);  // between the bars and the name
        for (int x = left * scale; x < right * scale; ++x) count += shot.At(x, y) != background;
    }
    return count;
}

class StatusStripRun : public ::testing::TestWithParam<int> {};

TEST_P(StatusStripRun, ShowsTheValuesOfTheHiveAndFollowsAChange) {
    const int scale = GetParam();
    const int width = 240 * scale;
    TempDevice device;
    std::ifstream skin(std::string(TARVEL_SOURCE_DIR) + "/assets/default.png", std::ios::binary);
    device.WriteFile(SKIN_FOLDER + "default.png", std::string(std::istreambuf_iterator<char>(skin), {}));
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Phone", "Signal Strength Raw", "REG_DWORD", "60"), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Phone", "Current Operator Name", "REG_SZ", "Nordnet"), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Battery", "Main", "REG_DWORD", std::to_string(81 << 16)), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Hardware", "Bluetooth", "REG_DWORD", "5"), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Hardware", "WiFi", "REG_DWORD", "2"), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Connections", "Count", "REG_DWORD", "1"), 0);
    ASSERT_EQ(RegAdd(device, "HKCU\\ControlPanel\\Notifications\\ShellOverrides", "Mode", "REG_DWORD", "0"), 0);

    const std::string first = device.parent() + "/first.png";
    const std::string second = device.parent() + "/second.png";
    const std::string script = device.parent() + "/strip.txt";
    std::ofstream(script) << "wait 500\ncapture " << first << "\nsleep 3000\nwait 100\ncapture " << second
                          << "\nquit\n";
    Launcher launcher(device, std::to_string(width) + "x" + std::to_string(320 * scale), script);
    ASSERT_GT(launcher.pid, 0);
    ASSERT_TRUE(WaitForFile(first));
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Battery", "Main", "REG_DWORD", std::to_string(30 << 16)), 0);
    ASSERT_EQ(launcher.Wait(), 0);

    Picture skinBand = SkinBand(scale);
    ASSERT_EQ(skinBand.width, width);
    Picture before, after;
    ASSERT_TRUE(ReadPicture(first, &before));
    ASSERT_TRUE(ReadPicture(second, &after));
    ASSERT_EQ(before.width, width);

    const int d = 240 - 21;  // units
    // Signal 60: three levels, the first 12 units of the lit bars.
    ExpectCopied(before, skinBand, scale, 0, 0, 12, false, "lit bars");
    ExpectCopied(before, skinBand, scale, 12, 32, 8, false, "dark bars");
    // Mode 0: the sound picture one unit nearer the battery; the icons follow from there.
    ExpectCopied(before, skinBand, scale, d - 19, 61, 16, false, "ring mode 0");
    ExpectCopied(before, skinBand, scale, d - 33, 107, 11, false, "Bluetooth on");
    ExpectCopied(before, skinBand, scale, d - 53, 169, 17, false, "Bluetooth audio");
    ExpectCopied(before, skinBand, scale, d - 77, 127, 21, false, "Wi-Fi");
    ExpectCopied(before, skinBand, scale, d - 97, 188, 17, false, "data connection");
    // Battery 81 %: 17 units of fill, then the frame's end.
    ExpectCopied(before, skinBand, scale, d, 219, 1, false, "battery frame");
    ExpectCopied(before, skinBand, scale, d + 1, 220, 17, true, "battery fill");
    ExpectCopied(before, skinBand, scale, d + 18, 237, 3, false, "battery end");
    EXPECT_GT(TextPixels(before, scale, 22, 22 + 40), 20 * scale) << "operator name";
    EXPECT_GT(TextPixels(before, scale, 95, 120), 10 * scale) << "time";

    // 30 % after the change: 6 units of fill, the rest empty; nothing else moved.
    ExpectCopied(after, skinBand, scale, d + 1, 220, 6, true, "battery fill after");
    ExpectCopied(after, skinBand, scale, d + 7, 236, 11, true, "battery empty after");
    ExpectCopied(after, skinBand, scale, d - 97, 188, 17, false, "data connection after");
    for (int y = 16 * scale; y < before.height; ++y) {
        for (int x = 0; x < width; x += 7) ASSERT_EQ(after.At(x, y), before.At(x, y)) << "below the strip " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(BothScales, StatusStripRun, ::testing::Values(1, 2));

}  // namespace
