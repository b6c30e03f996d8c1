/*
 * Sets up and inspects a launcher running inside the test process. StartLauncher brings up a fresh
 * host, clears the launcher's globals through ResetLauncherRecords, runs InitInstance and pumps
 * the queue. The path helpers turn device paths into host paths, so tests can plant shortcuts and
 * cache files, while the item helpers build records or read the global item store back as UTF-8.
 * Paths are resolved against the host in force at the time of the call.
 */
#include "launcher_harness.h"

#include <cstring>
#include <filesystem>

#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"
#include "platform/host/testing.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"
#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/catalogue/launching.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/row_icons.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/navigation.h"

std::u16string Wide(const std::string& text) { return HostFromUtf8(text.c_str()); }
std::string Narrow(const WCHAR* text) { return HostToUtf8(text); }

std::string HostPath(const WCHAR* cePath) {
    std::string host;
    HostMapDevicePath(cePath, &host);
    return host;
}

std::string CategoryFolder(const std::string& folderName) {
    WCHAR programs[MAX_PATH] = {};
    SHGetSpecialFolderPath(nullptr, programs, CSIDL_PROGRAMS, FALSE);
    std::u16string path = std::u16string(programs) + u"\\" + Wide(folderName);
    std::string host = HostPath(path.c_str());
    std::filesystem::create_directories(host);
    return host;
}

std::string CacheFile(const WCHAR* cacheFileName) {
    WCHAR path[MAX_PATH];
    MakeProgramPath(path, cacheFileName, nullptr);
    std::string host = HostPath(path);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    return host;
}

void WriteShortcut(const std::string& folder, const std::string& fileName, const std::string& target) {
    // A target holding a space is put in quotes, and the number before the # counts those quotes
    // too: \Windows\cprog.exe gives 18#\Windows\cprog.exe, while \My App.exe gives 13#"\My
    // App.exe".
    std::string body = target.find(' ') != std::string::npos ? "\"" + target + "\"" : target;
    WriteHostFile(folder + "/" + fileName, std::to_string(body.size()) + "#" + body);
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<ShortcutItem> StoreRecords() {
    // A copy, so the result outlives a later reload or reset of the store.
    return std::vector<ShortcutItem>(itemStore.records, itemStore.records + itemStore.count);
}

std::string ItemName(const ShortcutItem& item) {
    return HostToUtf8(item.name, TextLengthBounded(item.name, ITEM_NAME_CCH));
}

std::string ItemTarget(const ShortcutItem& item) {
    return HostToUtf8(item.target, TextLengthBounded(item.target, ITEM_TARGET_CCH));
}

ShortcutItem MakeItem(const std::string& name, const std::string& target) {
    ShortcutItem item = {};
    item.tag = 1;
    item.kind = 1;
    CopyText(item.name, Wide(name).c_str());
    CopyText(item.target, Wide(target).c_str());
    return item;
}

std::string RecordBytes(const std::vector<ShortcutItem>& items) {
    std::string bytes(items.size() * sizeof(ShortcutItem), '\0');
    // The guard keeps memcpy away from the data pointer of an empty vector, which may be null.
    if (!items.empty()) std::memcpy(bytes.data(), items.data(), bytes.size());
    return bytes;
}

namespace {
// What the last StartLauncher's InitInstance made: a process never frees it, a test starts many.
AppSettings* settingsOfStart = nullptr;
}  // namespace

void ResetLauncherRecords() {
    // Shell and catalogue.
    appInstance = nullptr;
    mainWindow = nullptr;
    // Frees the record remembered by StartLauncher rather than appSettings, which may point at a
    // test's own settings object. Clearing the pointer next keeps a second reset from deleting it
    // twice.
    delete settingsOfStart;
    settingsOfStart = nullptr;
    appSettings = nullptr;
    for (HREGNOTIFY& notify : launcherNotify) notify = nullptr;
    std::memset(navStack, 0, sizeof(navStack));
    navDepth = 0;
    currentTab = 2;
    highlightedTab = 2;
    multimediaStale = 0;
    staleCategories = 0;
    startMenuChanges = 0;
    backOnDeactivate = 0;
    itemStore = ItemStore{};
    dialerServiceTitle[0] = 0;
    dialerPresent = 0;
    // What the other launcher modules keep between pages; the new host gives new handles.
    selectedIndex = -1;
    indexLetters = 0;
    scrollState = ScrollState{};
    pageTransition = PageTransition{};
    screenLayout = ScreenLayout{};
    frameBuffer = scratchBuffer = oldFrameBuffer = newFrameBuffer = BackBuffer{};
    skinImage = SkinImage{};
    backgroundStrip = BackgroundStrip{};
    ForgetRowIcons();
    displayScale = 1;
}

HWND StartLauncher(const std::string& deviceFolder, const std::string& commandLine, int width, int height) {
    // The host has to come first, since InitInstance creates its window on it, and the reset has
    // to precede InitInstance or it would wipe what that call sets up.
    HostStartTest(deviceFolder, width, height);
    ResetLauncherRecords();
    std::u16string line = Wide(commandLine);
    HWND window = InitInstance(nullptr, line.data(), SW_SHOW);
    // Remembered here so that the next reset can free it, even if a test points appSettings
    // elsewhere meanwhile.
    settingsOfStart = appSettings;
    HostPumpMessages();
    return window;
}

const AppSettings* DefaultSettings() {
    // Built on the first call and shared by later ones, so the returned pointer stays valid
    // between tests.
    static AppSettings settings = [] {
        AppSettings s = {};
        s.fullScreen = 1;
        s.alphabet = u"";
        s.officeTitle = u"Office Mobile";
        s.multimediaTitle = u"Multimedia";
        s.applicationsTitle = u"Applications";
        s.connectionsTitle = u"Connections";
        s.systemTitle = u"System Tools";
        return s;
    }();
    return &settings;
}
