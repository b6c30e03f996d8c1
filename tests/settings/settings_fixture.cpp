/*
 * Implements the harness that the settings tests share. SetUp binds the host to the test's device
 * so that registry values and files can be prepared; Start binds it again with the current screen
 * size and runs start-up. Stylus helpers pump messages after each event, so the program has
 * reacted when they return. Store and Stored reach the registry without going through the running
 * program.
 */
#include "settings_fixture.h"

#include <filesystem>
#include <fstream>

#include "Settings/option_model.h"
#include "Settings/settings_app.h"
#include "Settings/settings_view.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"
#include "platform/host/testing.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"

std::u16string U16(const std::string& text) { return HostFromUtf8(text.c_str()); }
std::string U8(const std::u16string& text) { return HostToUtf8(text.c_str()); }

void SettingsProgram::SetUp() {
    // The registry and the files of the test device are reachable before start-up.
    HostStartTest(device.root(), screenWidth, screenHeight);
}

// A test may have closed the window itself, hence the IsWindow check. The pump handles leftover
// messages while the device still exists.
void SettingsProgram::TearDown() {
    if (window != nullptr && IsWindow(window)) DestroyWindow(window);
    HostPumpMessages();
}

std::string SettingsProgram::ProgramFolder() {
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string folder(path, length);
    folder.erase(folder.rfind(u'\\'));
    std::string host;
    // EXPECT, because ASSERT works only in functions that return void.
    EXPECT_TRUE(HostMapDevicePath(folder.c_str(), &host));
    std::filesystem::create_directories(host);
    return host;
}

void SettingsProgram::AddProgramFile(const std::string& name) {
    // The stream is a temporary, so the file is closed at the end of the statement.
    std::ofstream(ProgramFolder() + "/" + name) << "";
}

std::optional<std::u16string> SettingsProgram::Stored(const char* valueName) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    WCHAR data[2048] = {};
    // Holds back one zeroed character, so text stored without a terminator still ends. Text that
    // does not fit reads as missing.
    DWORD size = sizeof data - sizeof(WCHAR);
    DWORD type = 0;
    std::u16string name = U16(valueName);
    LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, (LPBYTE)data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return std::u16string(data);
}

void SettingsProgram::Store(const char* valueName, const std::u16string& text) {
    std::u16string name = U16(valueName);
    WriteRegistryString(SETTINGS_KEY, text.c_str(), name.c_str());
}

void SettingsProgram::Start() {
    HostStartTest(device.root(), screenWidth, screenHeight);
    // The skin of an earlier test lives on a host that is gone.
    skinImage = SkinImage{};
    backgroundStrip = BackgroundStrip{};
    window = SettingsInitInstance(nullptr, SW_SHOW);
    // A failure here leaves Start only; the calling test goes on.
    ASSERT_NE(window, nullptr);
    HostPumpMessages();
}

void SettingsProgram::Tap(int x, int y) {
    HostStylusDown(x, y);
    HostPumpMessages();
    HostStylusUp(x, y);
    HostPumpMessages();
}

void SettingsProgram::Drag(int x, int fromY, int toY, bool release) {
    HostStylusDown(x, fromY);
    HostPumpMessages();
    int y = fromY;
    while (y != toY) {
        int step = toY - y;
        // Caps the step in both directions; 10 pixels become 4, 4 and 2, with 5 ms before each
        // move. Equal ends give no move at all.
        if (step > 4) step = 4;
        if (step < -4) step = -4;
        y += step;
        HostAdvance(5);
        HostStylusMove(x, y);
        HostPumpMessages();
    }
    if (release) {
        HostStylusUp(x, toY);
        HostPumpMessages();
    }
}

void SettingsProgram::Advance(uint32_t ms) { HostAdvance(ms); }

int SettingsProgram::RowCentre(int row) {
    // Row 2 is centred two and a half row heights below the list top, times the scale.
    return settingsView.listArea.top + (row * OPTION_ROW_HEIGHT + OPTION_ROW_HEIGHT / 2) * displayScale;
}

std::u16string SettingsProgram::Shown(int row) { return ShownValue(row); }
