/*
 * Checks how device state in the registry becomes the fields of the global statusBar, how the
 * strip is drawn from those fields, and which window messages follow a change. Reading tests write
 * values, call ReadDeviceStatus with a mask and look at the fields. Drawing tests load a skin
 * whose pixels encode their own column, draw into a memory context and decode where a strip column
 * was copied from. The last test registers a window and pumps messages after its writes. A
 * StatusHost has to exist first, as it resets the skin and the status record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/testing.h"
#include "shared/skin/skin.h"
#include "shared/status/status_bar.h"
#include "skin_fixture.h"

namespace {

// The ASSERT macros need a void function and leave only this helper, so after a failed write the
// calling test goes on with the failure recorded.
void SetDword(HKEY root, const WCHAR* path, const WCHAR* name, DWORD value) {
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetString(HKEY root, const WCHAR* path, const WCHAR* name, const WCHAR* text) {
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
    // REG_SZ sizes are in bytes and count the terminator: "Nordnet" takes (7 + 1) * 2 = 16.
    DWORD bytes = static_cast<DWORD>((std::u16string(reinterpret_cast<const char16_t*>(text)).size() + 1) * sizeof(WCHAR));
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes), ERROR_SUCCESS);
    RegCloseKey(key);
}

#define PHONE TEXT("System\\State\\Phone")
#define HARDWARE TEXT("System\\State\\Hardware")
#define BATTERY TEXT("System\\State\\Battery")
#define CONNECTIONS TEXT("System\\State\\Connections")
#define OVERRIDES TEXT("ControlPanel\\Notifications\\ShellOverrides")

// A fresh host and status record; the skin is a picture in which every pixel says where it was
// taken from, so a copy in the strip can be traced back to its skin column.
struct StatusHost : SkinHost {
    // The base constructor has to set displayScale first, since SkinPixel reads it to place the
    // text colour. The picture already has the size of the scaled grid, so no stretching disturbs
    // the encoded columns.
    explicit StatusHost(int scale) : SkinHost(240 * scale, 320 * scale, scale) {
        statusBar = StatusBar{};
        LoadPattern(240 * scale, 125 * scale, [](int x, int y) { return SkinPixel(x, y); });
    }
    static unsigned SkinPixel(int x, int y) {
        if (y == 0 && x == 212 * displayScale) return 0xFFFFFFu;  // text colour
        // Column 300 on row 5 becomes 0x812C05. At scale 2 the columns pass 255 and spill into the
        // red byte, so only its top bit is free for the marker that keeps skin pixels from being
        // black.
        return (static_cast<unsigned>(x) << 8) | static_cast<unsigned>(y & 0xFF) | 0x800000u;
    }
    // Drops the row and the marker bit: 0x812C05 >> 8 is 0x812C, and masked with 0x7FFF it is
    // 0x012C = 300.
    static int SkinColumnOf(COLORREF c) { return static_cast<int>((Rgb(c) >> 8) & 0x7FFF); }
};

TEST(StatusBar, SignalLevelsFromTheRawStrength) {
    // The levels fit raw / 20 capped at 5: 99 gives 4 and 100 gives 5. The largest DWORD has to
    // count as a huge strength and not as -1.
    struct Case {
        DWORD raw;
        int level;
    } cases[] = {{0, 0}, {19, 0}, {20, 1}, {99, 4}, {100, 5}, {1000, 5}, {0xFFFFFFFF, 5}};
    StatusHost host(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        SetDword(HKEY_LOCAL_MACHINE, PHONE, TEXT("Signal Strength Raw"), c.raw);
        ReadDeviceStatus(STATUS_SIGNAL);
        EXPECT_EQ(statusBar.signalLevel, c.level);
    }
}

TEST(StatusBar, BatteryFillFromTheHighWordOfMain) {
    // The units fit percent * 21 / 100 rounded to nearest: 2 gives 0.42 and so 0, 3 gives 0.63 and
    // so 1, 50 gives 10.5 and so 11. The oversized last value stops at 21.
    struct Case {
        DWORD percent;
        int units;
    } cases[] = {{0, 0}, {2, 0}, {3, 1}, {50, 11}, {81, 17}, {100, 21}, {0xFFFF, 21}};
    StatusHost host(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // The low word carries other battery state and must not matter.
        SetDword(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), (c.percent << 16) | 0x0042);
        ReadDeviceStatus(STATUS_BATTERY);
        EXPECT_EQ(statusBar.batteryLevel, c.units);
    }
}

TEST(StatusBar, ReadsOnlyTheMaskedValuesAndKeepsWhatCannotBeRead) {
    StatusHost host(1);
    SetDword(HKEY_LOCAL_MACHINE, PHONE, TEXT("Signal Strength Raw"), 100);
    SetDword(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), 50u << 16);
    ReadDeviceStatus(STATUS_SIGNAL);
    EXPECT_EQ(statusBar.signalLevel, 5);
    // Main already holds 50 in the registry, but its bit was not in the mask.
    EXPECT_EQ(statusBar.batteryLevel, 0);
    // A value of the wrong type is a failed read: the level stays.
    SetString(HKEY_LOCAL_MACHINE, PHONE, TEXT("Signal Strength Raw"), TEXT("40"));
    // Converting the text 40 would give level 2, so a level of 5 shows that it was not converted.
    // The failed signal read does not keep the battery from being read.
    ReadDeviceStatus(STATUS_ALL);
    EXPECT_EQ(statusBar.signalLevel, 5);
    EXPECT_EQ(statusBar.batteryLevel, 11);
}

TEST(StatusBar, FlagsFromTheirBits) {
    // The last row sets bits that must be ignored: 0x2A has bits 1, 3 and 5, and 0xFD lacks only
    // bit 1 of its byte. One host serves all rows, so flags set by the third row have to be
    // cleared by the fourth.
    struct Case {
        DWORD bluetooth, wifi, count, mode;
        bool bt0, bt2, wifiOn, data, zero, one;
    } cases[] = {
        {1, 2, 1, 0, true, false, true, true, true, false},
        {4, 1, 0, 1, false, true, false, false, false, true},
        {5, 3, 3, 2, true, true, true, true, false, false},
        {0x2A, 0xFD, 0, 0xFFFFFFFF, false, false, false, false, false, false},
    };
    StatusHost host(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bluetooth << " " << c.wifi << " " << c.count << " " << c.mode);
        SetDword(HKEY_LOCAL_MACHINE, HARDWARE, TEXT("Bluetooth"), c.bluetooth);
        SetDword(HKEY_LOCAL_MACHINE, HARDWARE, TEXT("WiFi"), c.wifi);
        SetDword(HKEY_LOCAL_MACHINE, CONNECTIONS, TEXT("Count"), c.count);
        SetDword(HKEY_CURRENT_USER, OVERRIDES, TEXT("Mode"), c.mode);
        ReadDeviceStatus(STATUS_BLUETOOTH | STATUS_WIFI_DATA | STATUS_RINGMODE);
        EXPECT_EQ(statusBar.bluetoothBit0, c.bt0);
        EXPECT_EQ(statusBar.bluetoothBit2, c.bt2);
        EXPECT_EQ(statusBar.wifiBit1, c.wifiOn);
        EXPECT_EQ(statusBar.dataConnection, c.data);
        EXPECT_EQ(statusBar.ringModeZero, c.zero);
        EXPECT_EQ(statusBar.ringModeOne, c.one);
    }
}

TEST(StatusBar, OperatorNameIsCutToItsCapacity) {
    StatusHost host(1);
    std::u16string longName(80, u'x');
    SetString(HKEY_LOCAL_MACHINE, PHONE, TEXT("Current Operator Name"), reinterpret_cast<const WCHAR*>(longName.c_str()));
    ReadDeviceStatus(STATUS_OPERATOR);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(statusBar.operatorName)), std::u16string(49, u'x'));
}

TEST(StatusBar, TimeTextHasNoSeconds) {
    StatusHost host(1);
    ReadDeviceStatus(STATUS_TIME);
    std::u16string text(reinterpret_cast<const char16_t*>(statusBar.timeText));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(std::count(text.begin(), text.end(), u':'), 1) << "hours and minutes only";
}

// ---- drawing ------------------------------------------------------------------------------------

struct Placement {
    int x;      // strip x, units
    int skinX;  // skin x it must come from, units
    int width;  // units
};

// Every column of each placement must have been copied from its skin column.
void ExpectPlacements(HDC strip, const std::vector<Placement>& placements) {
    // Placements are in units and become pixels here: at scale 2, {199, 84, 17} means strip
    // columns 398 to 431 copied from skin columns 168 to 201. One pixel row is enough because the
    // column is encoded in each row.
    const int u = displayScale;
    for (const Placement& p : placements) {
        for (int k = 0; k < p.width * u; ++k) {
            ASSERT_EQ(StatusHost::SkinColumnOf(GetPixel(strip, p.x * u + k, 5 * u)), p.skinX * u + k)
                << "picture from skin x " << p.skinX << " at strip x " << p.x << " + " << k << " pixels";
        }
    }
}

TEST(StatusBar, IconsStandLeftwardsOfTheBattery) {
    for (int scale = 1; scale <= 2; ++scale) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        StatusHost host(scale);
        SetDword(HKEY_LOCAL_MACHINE, HARDWARE, TEXT("Bluetooth"), 1 | 4);
        SetDword(HKEY_LOCAL_MACHINE, HARDWARE, TEXT("WiFi"), 2);
        SetDword(HKEY_LOCAL_MACHINE, CONNECTIONS, TEXT("Count"), 1);
        SetDword(HKEY_CURRENT_USER, OVERRIDES, TEXT("Mode"), 1);
        ReadDeviceStatus(STATUS_BLUETOOTH | STATUS_WIFI_DATA | STATUS_RINGMODE);
        TestCanvas strip(240 * scale, 16 * scale, RGB(0, 0, 0));
        DrawStatusBar(strip.dc, 0, 0, 240 * scale, 16 * scale, skinImage.skinDC, statusFont, NULL);
        // The battery takes the last 21 units, so d is 219. Each icon ends 3 units short of its
        // right neighbour: the first covers 199 to 215, the next 185 to 195, and the leftmost
        // starts at 121.
        const int d = 240 - 21;
        ExpectPlacements(strip.dc, {{d - 20, 84, 17},
                                    {d - 34, 107, 11},
                                    {d - 54, 169, 17},
                                    {d - 78, 127, 21},
                                    {d - 98, 188, 17},
                                    {d, 219, 1}});
    }
}

// Columns of the strip that the time changes: the strip drawn with it against one drawn without.
std::vector<int> TimeColumns(int width, int height) {
    TestCanvas with(width, height, RGB(0, 0, 0));
    DrawStatusBar(with.dc, 0, 0, width, height, skinImage.skinDC, statusFont, NULL);
    // The whole record is saved and put back, so the caller's time text survives the second
    // drawing.
    StatusBar kept = statusBar;
    statusBar.timeText[0] = 0;
    TestCanvas without(width, height, RGB(0, 0, 0));
    DrawStatusBar(without.dc, 0, 0, width, height, skinImage.skinDC, statusFont, NULL);
    statusBar = kept;
    std::vector<int> columns;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (GetPixel(with.dc, x, y) != GetPixel(without.dc, x, y)) {
                // One differing row is enough. Leaving the loop lists a column once and in rising
                // order, so front and back are the edges of the time.
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

// The clock is centred while there is room and otherwise ends left of the icons; it never hides
// behind them, and they stay where they are.
TEST(StatusBar, TimeStaysClearOfTheIcons) {
    for (int scale = 1; scale <= 2; ++scale) {
        // Set by the pass without icons, which has to run first, and compared in the pass with
        // them.
        int freeSpan = 0;
        for (bool allIcons : {false, true}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << (allIcons ? " all icons" : " no icons"));
            StatusHost host(scale);
            statusFont = CreateUiFont(13 * scale, false);
            CopyText(statusBar.timeText, TEXT("12:34"));
            statusBar.bluetoothBit0 = statusBar.bluetoothBit2 = statusBar.wifiBit1 = statusBar.dataConnection = allIcons;
            const int u = scale;
            std::vector<int> columns = TimeColumns(240 * u, 16 * u);
            ASSERT_FALSE(columns.empty()) << "the time is drawn";
            const int d = 240 - 21;
            const int span = columns.back() - columns.front();
            if (allIcons) {
                EXPECT_EQ(span, freeSpan) << "the whole time shows";
                // The leftmost icon starts at 219 - 98 = 121, so a clock centred on 120 would run
                // under it and has to move left.
                EXPECT_LT(columns.back(), (d - 98) * u);
            } else {
                freeSpan = span;
                EXPECT_NEAR((columns.front() + columns.back()) / 2, 120 * u, 2 * u);
            }
        }
    }
}

TEST(StatusBar, RingModePictures) {
    // The pictures all end at 216, 3 units before the battery: the 16-unit one starts at 200 and
    // the 17-unit ones at 199. Modes 2 and 7 share a picture.
    struct Case {
        DWORD mode;
        int x, skinX, width;
    } cases[] = {{0, 219 - 19, 61, 16}, {1, 219 - 20, 84, 17}, {2, 219 - 20, 40, 17}, {7, 219 - 20, 40, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        StatusHost host(2);
        SetDword(HKEY_CURRENT_USER, OVERRIDES, TEXT("Mode"), c.mode);
        ReadDeviceStatus(STATUS_RINGMODE);
        TestCanvas strip(480, 32, RGB(0, 0, 0));
        DrawStatusBar(strip.dc, 0, 0, 480, 32, skinImage.skinDC, statusFont, NULL);
        ExpectPlacements(strip.dc, {{c.x, c.skinX, c.width}});
    }
}

TEST(StatusBar, NothingReadShowsDarkBarsEmptyBatteryAndTheOtherRingPicture) {
    StatusHost host(1);
    TestCanvas strip(240, 16, RGB(0, 0, 0));
    DrawStatusBar(strip.dc, 0, 0, 240, 16, skinImage.skinDC, statusFont, NULL);
    // Signal level 0 draws 20 dark units from skin column 20 on. The battery's two ends keep their
    // own columns, while 220 to 236 all show column 236, the empty fill.
    ExpectPlacements(strip.dc, {{0, 20, 20}, {219 - 20, 40, 17}, {219, 219, 1}, {237, 237, 3}});
    for (int x = 220; x < 237; ++x) EXPECT_EQ(StatusHost::SkinColumnOf(GetPixel(strip.dc, x, 5)), 236) << x;
    // Where no icon stands, the stretched strip background.
    EXPECT_EQ(StatusHost::SkinColumnOf(GetPixel(strip.dc, 150, 5)) / 4, 208 / 4);
}

TEST(StatusBar, SignalAndBatteryFill) {
    struct Case {
        int level;     // signal
        int battery;   // units
    } cases[] = {{0, 0}, {3, 11}, {5, 17}, {1, 21}};
    for (int scale = 1; scale <= 2; ++scale) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " signal " << c.level << " battery " << c.battery);
            StatusHost host(scale);
            statusBar.signalLevel = c.level;
            statusBar.batteryLevel = c.battery;
            const int u = scale;
            // Wider than the strip by 20 units, so that column 240 exists and can be checked for
            // stray drawing.
            TestCanvas strip(260 * u, 16 * u, RGB(0, 0, 0));
            DrawStatusBar(strip.dc, 0, 0, 240 * u, 16 * u, skinImage.skinDC, statusFont, NULL);
            // A signal level lights 4 units. Level 3 takes strip units 0 to 11 from the same skin
            // columns and 12 to 19 from 32 to 39, so the dark bars stay in line with the lit ones.
            const int lit = c.level * 4;
            ExpectPlacements(strip.dc, {{0, 0, lit}, {lit, 20 + lit, 20 - lit}});
            // A full battery is 21 units, but only 20 lie between 220 and the strip's end, so the
            // fill is capped.
            const int fillEnd = 220 + (c.battery < 20 ? c.battery : 20);
            for (int x = 220 * u; x < 240 * u; ++x) {
                // Filled columns come from skin column 220 and empty ones from 236. With 11 units
                // the fill is 220 to 230, the empty part 231 to 236, and 237 to 239 keep their own
                // columns; with 21 the fill covers those too.
                int expected = x < fillEnd * u ? 220 * u : x < 237 * u ? 236 * u : x;
                EXPECT_EQ(StatusHost::SkinColumnOf(GetPixel(strip.dc, x, 5 * u)), expected) << "x " << x;
            }
            EXPECT_EQ(Rgb(GetPixel(strip.dc, 240 * u, 5 * u)), 0u) << "nothing beyond the strip";
        }
    }
}

// The name area of a strip drawn with the given override and operator name.
std::vector<COLORREF> NameArea(const WCHAR* override, const WCHAR* operatorName) {
    CopyText(statusBar.operatorName, operatorName);
    TestCanvas strip(240, 16, RGB(0, 0, 0));
    DrawStatusBar(strip.dc, 0, 0, 240, 16, skinImage.skinDC, statusFont, override);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y) {
        // Columns 22 to 99 lie between the signal bars, which end at 19, and the icons, which
        // reach no further left than 121.
        for (int x = 22; x < 100; ++x) pixels.push_back(GetPixel(strip.dc, x, y));
    }
    return pixels;
}

TEST(StatusBar, OverrideTextReplacesTheOperatorUnlessEmpty) {
    StatusHost host(1);
    statusFont = CreateUiFont(13, false);
    const auto blank = NameArea(NULL, TEXT(""));
    const auto operatorOnly = NameArea(NULL, TEXT("Nordnet"));
    ASSERT_NE(operatorOnly, blank) << "the operator name is drawn";
    EXPECT_EQ(NameArea(TEXT(""), TEXT("Nordnet")), operatorOnly);
    // Equal pixels mean the override is drawn instead of the operator name and not over it.
    EXPECT_EQ(NameArea(TEXT("Line 2"), TEXT("Nordnet")), NameArea(NULL, TEXT("Line 2")));
    EXPECT_NE(NameArea(TEXT("Line 2"), TEXT("Nordnet")), operatorOnly);
}

TEST(StatusBar, StripDrawnAnywhereKeepsItsLayout) {
    StatusHost host(1);
    statusBar.signalLevel = 5;
    SetDword(HKEY_CURRENT_USER, OVERRIDES, TEXT("Mode"), 0);
    ReadDeviceStatus(STATUS_RINGMODE);
    TestCanvas target(300, 60, RGB(0, 0, 0));
    // The numbers are left, top, right and bottom, the last two exclusive. Icons are placed from
    // the right edge, so the 16-unit ring picture starts at 270 - 21 - 19 = 230; row 25 is row 5
    // of the strip.
    DrawStatusBar(target.dc, 30, 20, 270, 36, skinImage.skinDC, statusFont, NULL);
    EXPECT_EQ(StatusHost::SkinColumnOf(GetPixel(target.dc, 30 + 3, 25)), 3);
    EXPECT_EQ(StatusHost::SkinColumnOf(GetPixel(target.dc, 270 - 21 - 19, 25)), 61);
    EXPECT_EQ(Rgb(GetPixel(target.dc, 29, 25)), 0u);
    EXPECT_EQ(Rgb(GetPixel(target.dc, 100, 19)), 0u);
    EXPECT_EQ(Rgb(GetPixel(target.dc, 100, 36)), 0u);
}

}  // namespace

namespace {

// Global because the window procedure has no other link to the test, which clears it between
// steps.
std::vector<LPARAM> statusChanges;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_STATUSCHANGE) {
        statusChanges.push_back(lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(StatusBar, EachWatchedValueNotifiesWithItsMaskBitUntilClosed) {
    StatusHost host(1);
    SetDword(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), 50u << 16);
    SetString(HKEY_LOCAL_MACHINE, PHONE, TEXT("Current Operator Name"), TEXT("Nordnet"));
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = TEXT("StatusTestWindow");
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, TEXT("StatusTestWindow"), TEXT(""), WS_POPUP, 0, 0, 240, 320, NULL, NULL, NULL,
                                  NULL);
    ASSERT_NE(window, nullptr);
    RegisterStatusNotifications(window);
    for (HREGNOTIFY handle : statusBar.notifyHandles) EXPECT_NE(handle, nullptr);
    EXPECT_EQ(statusBar.batteryLevel, 11) << "everything is read once at registration";
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(statusBar.operatorName)), u"Nordnet");
    // Drains whatever registration itself may have posted, so that the loop below sees only its
    // own changes.
    HostPumpMessages();
    statusChanges.clear();

    struct Change {
        HKEY root;
        const WCHAR* path;
        const WCHAR* name;
        LPARAM bit;
    } changes[] = {
        {HKEY_LOCAL_MACHINE, PHONE, TEXT("Signal Strength Raw"), STATUS_SIGNAL},
        {HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), STATUS_BATTERY},
        {HKEY_LOCAL_MACHINE, HARDWARE, TEXT("Bluetooth"), STATUS_BLUETOOTH},
        {HKEY_CURRENT_USER, OVERRIDES, TEXT("Mode"), STATUS_RINGMODE},
        {HKEY_LOCAL_MACHINE, HARDWARE, TEXT("WiFi"), STATUS_WIFI_DATA},
        {HKEY_LOCAL_MACHINE, CONNECTIONS, TEXT("Count"), STATUS_WIFI_DATA},
        {HKEY_LOCAL_MACHINE, TEXT("System\\State\\DateTime"), TEXT("Time"), STATUS_TIME},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.bit);
        SetDword(c.root, c.path, c.name, 7);
        HostPumpMessages();
        // Exactly one message is allowed per write. Bluetooth and WiFi share a key, so a change to
        // one must not report the other's bit, while WiFi and Count share a bit.
        EXPECT_EQ(statusChanges, std::vector<LPARAM>{c.bit});
        statusChanges.clear();
    }
    // The operator name is read only at registration.
    SetString(HKEY_LOCAL_MACHINE, PHONE, TEXT("Current Operator Name"), TEXT("Other"));
    HostPumpMessages();
    EXPECT_TRUE(statusChanges.empty());

    // Closed while the window still exists, as the notifications go to it. The battery write that
    // follows has to stay silent.
    CloseStatusNotifications();
    for (HREGNOTIFY handle : statusBar.notifyHandles) EXPECT_EQ(handle, nullptr);
    SetDword(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), 90u << 16);
    HostPumpMessages();
    EXPECT_TRUE(statusChanges.empty());
    DestroyWindow(window);
}

}  // namespace
