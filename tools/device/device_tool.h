// tarvel-device: lays out a device folder, and adds the host's applications to its Start menu.
#pragma once
#include <string>

struct LayoutCounts {
    int created = 0;
    int updated = 0;
    int kept = 0;
    int failed = 0;
};

// Helpers on CE paths of the device named by TARVEL_DEVICE (found without regard to case).
std::string DeviceFolder(const std::u16string& cePath, LayoutCounts* counts);
// Writes a new file; an existing one (whoever made it) is never touched. True when written.
bool WriteNewDeviceFile(const std::u16string& cePath, const std::string& content, bool executable, LayoutCounts* counts);
// The device's shortcut text form of a target and its arguments (already quoted).
std::string ShortcutText(const std::string& target, const std::string& arguments);

// The folders, programs, skins, language files, sample programs and shortcuts.
void LayOutDevice(const std::string& toolFolder, LayoutCounts* counts);
struct DesktopApp;
// The shortcut text the import writes for an application.
std::string ImportShortcutText(const DesktopApp& app);
// A shortcut for every application of the host's desktop entries.
void ImportDesktopApps(LayoutCounts* counts);

extern const char* const CATEGORY_FOLDERS[5];
