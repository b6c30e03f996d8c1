// The launcher's status strip as a user sees it: a headless scripted run with the status values
// set in the hive by the registry tool, at both scales; a value changed by the tool while the run
// waits for it shows in the next capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/picture.h"
#include "support/process_run.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

const std::string TARVEL = BinPath("Tarvel.exe");
const std::string SKIN_FOLDER = "Program Files/Tarvel/";
// The script goes on once the test's change of the battery to 30 % is in the hive.
const std::string UNTIL_BATTERY_30 = "until 20000 value HKLM\\System\\State\\Battery Main " + std::to_string(30 << 16);

// tarvel-reg add KEY /v NAME /t TYPE /d DATA /f, as a person would type it.
int RegAdd(const TempDevice& device, const std::string& key, const std::string& name, const std::string& type,
           const std::string& data) {
    return RunTool(device, "tarvel-reg", {"add", key, "/v", name, "/t", type, "/d", data, "/f"}).code;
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

// Whether the ends of the strip's battery frame (the parts no fill below 18 units covers) stand at
// the right end of the rows from top (pixels) down.
bool BatteryFrameEndsAt(const Picture& shot, const Picture& skin, int scale, int top) {
    for (int x = 219 * scale; x < 240 * scale; ++x) {
        if (x >= 220 * scale && x < 237 * scale) continue;
        for (int y = 0; y < 16 * scale; ++y) {
            if (shot.At(x, top + y) != skin.At(x, y)) return false;
        }
    }
    return true;
}

class StatusStripRun : public ::testing::TestWithParam<int> {};

TEST_P(StatusStripRun, ShowsTheValuesOfTheHiveAndFollowsAChange) {
    const int scale = GetParam();
    const int width = 240 * scale;
    TempDevice device;
    device.WriteFile(SKIN_FOLDER + "default.png", ReadHostFile(std::string(TARVEL_SOURCE_DIR) + "/assets/default.png"));
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Phone", "Signal Strength Raw", "REG_DWORD", "60"), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Phone", "Current Operator Name", "REG_SZ", "Nordnet"), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Battery", "Main", "REG_DWORD", std::to_string(81 << 16)), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Hardware", "Bluetooth", "REG_DWORD", "5"), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Hardware", "WiFi", "REG_DWORD", "2"), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Connections", "Count", "REG_DWORD", "1"), 0);
    ASSERT_EQ(RegAdd(device, "HKCU\\ControlPanel\\Notifications\\ShellOverrides", "Mode", "REG_DWORD", "0"), 0);

    const std::string first = device.parent() + "/first.png";
    const std::string second = device.parent() + "/second.png";
    const std::string script =
        WriteScript(device, "strip.txt", "wait 500\ncapture " + first + "\n" + UNTIL_BATTERY_30 + "\nwait 100\ncapture " +
                                             second + "\nquit\n");
    StartedProgram launcher({TARVEL}, DeviceEnvironment(device, {"TARVEL_STATE=registry",
                                                                 "TARVEL_SCREEN=" + std::to_string(width) + "x" +
                                                                     std::to_string(320 * scale),
                                                                 "TARVEL_SCRIPT=" + script}));
    ASSERT_GT(launcher.pid, 0);
    ASSERT_TRUE(WaitForFile(first));
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Battery", "Main", "REG_DWORD", std::to_string(30 << 16)), 0);
    ASSERT_EQ(launcher.WaitForExit(), 0);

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
    EXPECT_TRUE(BatteryFrameEndsAt(before, skinBand, scale, 0));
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

TEST(StatusStrip, WithFullScreenOffTheStripIsNeitherDrawnNorFollowed) {
    TempDevice device;
    device.WriteFile(SKIN_FOLDER + "default.png", ReadHostFile(std::string(TARVEL_SOURCE_DIR) + "/assets/default.png"));
    ASSERT_EQ(RegAdd(device, "HKCU\\Software\\Morvane\\Tarvel", "FullScreen", "REG_SZ", "0"), 0);
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Battery", "Main", "REG_DWORD", std::to_string(81 << 16)), 0);
    const std::string first = device.parent() + "/first.png";
    const std::string second = device.parent() + "/second.png";
    const std::string script = WriteScript(
        device, "strip.txt", "wait 500\ncapture " + first + "\n" + UNTIL_BATTERY_30 + "\nwait 100\ncapture " + second +
                                 "\nquit\n");
    StartedProgram launcher({TARVEL}, DeviceEnvironment(device, {"TARVEL_STATE=registry", "TARVEL_SCRIPT=" + script}));
    ASSERT_GT(launcher.pid, 0);
    ASSERT_TRUE(WaitForFile(first));
    ASSERT_EQ(RegAdd(device, "HKLM\\System\\State\\Battery", "Main", "REG_DWORD", std::to_string(30 << 16)), 0);
    ASSERT_EQ(launcher.WaitForExit(), 0);

    Picture skinBand = SkinBand(1);
    Picture before, after;
    ASSERT_TRUE(ReadPicture(first, &before));
    ASSERT_TRUE(ReadPicture(second, &after));
    // Neither at the top of the screen nor at the top of the window below the host's task bar.
    for (int top : {0, 26}) {
        SCOPED_TRACE(top);
        EXPECT_FALSE(BatteryFrameEndsAt(before, skinBand, 1, top));
        EXPECT_FALSE(BatteryFrameEndsAt(after, skinBand, 1, top));
    }
    // The battery changed while the launcher ran; nothing in its window follows it.
    for (int y = 26; y < before.height; ++y) ASSERT_TRUE(after.RowsEqual(y, before, y)) << "row " << y;
}

}  // namespace
