// Helpers of the launcher's in-process tests: device paths, shortcut folders, cache files, and a
// launcher started with the real InitInstance under the headless presenter.
#pragma once

#include <string>
#include <vector>

#include "win32.h"
#include "Tarvel/catalogue/shortcut_item.h"
#include "support/process_run.h"

std::u16string Wide(const std::string& text);
std::string Narrow(const WCHAR* text);

// Host path of a CE path of the device.
std::string HostPath(const WCHAR* cePath);
// Host path of the Start-menu programs folder's sub-folder (created), and of a cache file,
std::string CategoryFolder(const std::string& folderName);
// creating the program folder, as every device has it.
std::string CacheFile(const WCHAR* cacheFileName);

// A .lnk in the device's shortcut text form, pointing at target.
void WriteShortcut(const std::string& folder, const std::string& fileName,
                   const std::string& target = "\\Windows\\cprog.exe");
bool FileExists(const std::string& path);

std::vector<ShortcutItem> StoreRecords();
std::string ItemName(const ShortcutItem& item);
std::string ItemTarget(const ShortcutItem& item);
ShortcutItem MakeItem(const std::string& name, const std::string& target);
std::string RecordBytes(const std::vector<ShortcutItem>& items);

// Puts every launcher-wide record back as a fresh process has it.
void ResetLauncherRecords();
// A fresh host on the device folder (screen size given), the launcher records reset, then the
// real InitInstance with this command line; the queue is pumped. Returns the window.
HWND StartLauncher(const std::string& deviceFolder, const std::string& commandLine, int width = 240,
                   int height = 320);

struct AppSettings;
// A settings record with the built-in category titles, as a device without a language file has.
const AppSettings* DefaultSettings();
