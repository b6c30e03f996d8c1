// The device's folders, our programs and skins, and sample programs with their shortcuts.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device_tool.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "platform/host/internal/utf.h"
#include "shared/settings/settings_store.h"

namespace {

const char16_t* const SAMPLES_FOLDER = u"\\Program Files\\Samples";

// Each sample program notes in launched.log, beside itself, that it ran and with which arguments.
const char* const SAMPLE_SCRIPT =
    "#!/bin/sh\n"
    "# A sample program of the device: it notes that it ran, with its arguments.\n"
    "here=$(cd \"$(dirname \"$0\")\" && pwd)\n"
    "printf '%s %s\\n' \"$(basename \"$0\")\" \"$*\" >> \"$here/launched.log\"\n";

// Stands in for the phone program: notes in cprog.log, beside itself, that it was started.
const char* const PHONE_SCRIPT =
    "#!/bin/sh\n"
    "# Stand-in for the phone program: it notes that it was started.\n"
    "here=$(cd \"$(dirname \"$0\")\" && pwd)\n"
    "printf 'cprog %s\\n' \"$*\" >> \"$here/cprog.log\"\n";

const char SETTINGS_TARGET[] = "\\Program Files\\Tarvel\\Settings.exe";

struct Sample {
    int category;
    const char* name;        // the shortcut's file name without ".lnk"
    const char* target;      // CE path
    const char* arguments;   // already quoted
};

const Sample SAMPLES[] = {
    {0, "Notes", "\\Program Files\\Samples\\notes.sh", "\"My Notes\" --new"},
    {0, "Calculator", "\\Program Files\\Samples\\calculator.sh", ""},
    {0, "Tasks", "\\Program Files\\Samples\\tasks.sh", ""},
    {0, "Documents", "\\Program Files\\Samples\\documents.sh", ""},
    {1, "Camera", "\\Program Files\\Samples\\camera.sh", ""},
    {1, "Music Player", "\\Program Files\\Samples\\music.sh", "--shuffle"},
    {1, "Pictures", "\\Program Files\\Samples\\pictures.sh", ""},
    {1, "Voice Recorder", "\\Program Files\\Samples\\recorder.sh", ""},
    {2, "Alarm Clock", "\\Program Files\\Samples\\alarm.sh", ""},
    {2, "Calendar", "\\Program Files\\Samples\\calendar.sh", ""},
    {2, "Games", "\\Program Files\\Samples\\games.sh", ""},
    {2, "Stopwatch", "\\Program Files\\Samples\\stopwatch.sh", ""},
    {2, "Unit Converter", "\\Program Files\\Samples\\converter.sh", ""},
    {2, "Weather", "\\Program Files\\Samples\\weather.sh", "\"New York\""},
    {3, "Bluetooth", "\\Program Files\\Samples\\bluetooth.sh", ""},
    {3, "Internet Sharing", "\\Program Files\\Samples\\sharing.sh", ""},
    {3, "Web Browser", "\\Program Files\\Samples\\browser.sh", "https://example.org/"},
    {3, "Wi-Fi", "\\Program Files\\Samples\\wifi.sh", ""},
    {4, "Settings", SETTINGS_TARGET, ""},
    {4, "File Explorer", "\\Program Files\\Samples\\explorer.sh", ""},
    {4, "Phone", "\\Windows\\cprog.exe", ""},
    {4, "Task Manager", "\\Program Files\\Samples\\tasks-manager.sh", ""},
};

std::u16string Wide(const std::string& text) { return HostFromUtf8(text.c_str()); }

bool Stat(const std::string& path, struct stat* info) { return stat(path.c_str(), info) == 0; }

// What the program folder links to: the device's file name and the installed file's name. The
// programs and device libraries stay where they were installed (or built), shared by every user.
struct InstalledLink {
    const char* deviceName;
    const char* installedName;
};

const InstalledLink INSTALLED_LINKS[] = {
    {"Tarvel.exe", "Tarvel.exe"},
    {"Settings.exe", "Settings.exe"},
    {"HTCAPI.dll", "HTCAPI.dll"},
    {"HTCSensorSDK.dll", "HTCSensorSDK.dll"},
};

// The installed file: in the programs folder of an installation, else beside the tool (a build).
std::string FindInstalled(const std::string& toolFolder, const char* name) {
    char resolved[PATH_MAX];
    for (std::string folder : {toolFolder + "/" + TARVEL_PROGRAMS_FROM_TOOL, toolFolder}) {
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), R_OK) == 0 && realpath(candidate.c_str(), resolved) != nullptr) return resolved;
    }
    return {};
}

// Our entries are ours to replace: one that is not a link to the installed file (a copy an
// older tool made, a link into an installation that moved) is replaced by such a link.
void LinkInstalledFile(const std::string& target, const std::u16string& cePath, LayoutCounts* counts) {
    std::string entry;
    HostMapDevicePath(cePath.c_str(), &entry);
    struct stat info;
    bool exists = lstat(entry.c_str(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        char current[PATH_MAX];
        ssize_t length = readlink(entry.c_str(), current, sizeof current - 1);
        if (length > 0 && target == std::string(current, static_cast<size_t>(length))) {
            ++counts->kept;
            return;
        }
    }
    std::string temporary = entry + ".tarvel-new";
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), entry.c_str()) != 0) {
        fprintf(stderr, "tarvel-device: cannot link %s to %s: %s\n", entry.c_str(), target.c_str(), strerror(errno));
        unlink(temporary.c_str());
        ++counts->failed;
        return;
    }
    exists ? ++counts->updated : ++counts->created;
}

std::string AssetsFolder(const std::string& toolFolder) {
    const char* configured = getenv("TARVEL_ASSETS");
    if (configured != nullptr && configured[0] != 0) return configured;
    struct stat info;
    // An installation's data folder first, then the source tree's assets above a build folder.
    for (std::string relative : {std::string("/") + TARVEL_ASSETS_FROM_TOOL, std::string("/../../../assets"),
                                 std::string("/../../assets"), std::string("/../assets")}) {
        std::string candidate = toolFolder + relative;
        if (Stat(candidate, &info) && S_ISDIR(info.st_mode)) return candidate;
    }
    return {};
}

bool EndsWith(const std::string& text, const char* suffix) {
    size_t n = strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Skins and language files: ours, but a user may have edited one, so only missing ones are added.
void InstallAssets(const std::string& toolFolder, LayoutCounts* counts) {
    std::string folder = AssetsFolder(toolFolder);
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (dir == nullptr) {
        fprintf(stderr, "tarvel-device: no assets folder found (set TARVEL_ASSETS); skins not installed\n");
        return;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name[0] != '.' && (EndsWith(name, ".png") || EndsWith(name, ".lng"))) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    BeginFileBatch();
    for (const std::string& name : names) {
        std::string content;
        if (HostReadRegularFile(folder + "/" + name, DEVICE_TOOL_ASSET_LIMIT, &content) != HostFileCheck::OPENED) continue;
        WriteNewDeviceFile(std::u16string(PROGRAM_FOLDER) + u"\\" + Wide(name), content, false, counts);
    }
    EndFileBatch();
}

}  // namespace

bool LayOutDevice(const std::string& toolFolder, bool samples, CategoryTitles* titles, bool* firstLayout,
                  LayoutCounts* counts) {
    DeviceFolder(PROGRAM_FOLDER, counts);
    DeviceFolder(SAMPLES_FOLDER, counts);
    for (const InstalledLink& link : INSTALLED_LINKS) {
        std::string target = FindInstalled(toolFolder, link.installedName);
        if (target.empty()) {
            fprintf(stderr, "tarvel-device: %s is not installed beside this tool; not linked\n", link.installedName);
            continue;
        }
        LinkInstalledFile(target, std::u16string(PROGRAM_FOLDER) + u"\\" + Wide(link.deviceName), counts);
    }
    // The language files are in place before the device's language is chosen from them.
    InstallAssets(toolFolder, counts);
    // A new device's options as the programs would write them one by one at their first start,
    // the language among them: one save of the hive.
    HostBeginRegistryBatch();
    ChooseDeviceLanguage();
    AppSettings options;
    WCHAR languagePath[MAX_PATH];
    LoadAppOptions(&options, languagePath);
    HostEndRegistryBatch();
    *titles = LanguageTitles();
    *firstLayout = false;
    bool foldersPlaced = BringFoldersTo(titles, firstLayout, counts);
    // A new device's index strip leads to each letter's first row; a device laid out before keeps
    // what its user has (absent is off).
    if (*firstLayout) {
        WCHAR value[32];
        ReadRegistryString(value, 32, APP_SETTINGS_KEY, u"IndexLetters", nullptr);
        if (value[0] == 0) WriteRegistryString(APP_SETTINGS_KEY, u"1", u"IndexLetters");
    }

    // The programs' scripts and the samples are ours to lay again: one batch.
    BeginFileBatch();
    WriteNewDeviceFile(u"\\Windows\\cprog.exe", PHONE_SCRIPT, true, counts);
    WriteNewDeviceFile(std::u16string(SAMPLES_FOLDER) + u"\\icon.sh", SAMPLE_SCRIPT, true, counts);
    for (const Sample& sample : SAMPLES) {
        std::string target = sample.target;
        if (target.rfind("\\Program Files\\Samples\\", 0) == 0)
            WriteNewDeviceFile(Wide(target), SAMPLE_SCRIPT, true, counts);
    }
    // The sample shortcuts only once: one the user deleted stays deleted. Without them only our
    // own Settings, which starts on every host.
    if (!foldersPlaced || !*firstLayout) {
        EndFileBatch();
        return foldersPlaced;
    }
    bool laid[CATEGORY_COUNT] = {};
    for (const Sample& sample : SAMPLES) {
        if (!samples && strcmp(sample.target, SETTINGS_TARGET) != 0) continue;
        std::u16string shortcut = CategoryFolder(*titles, sample.category) + u"\\" + Wide(sample.name) + u".lnk";
        if (WriteNewDeviceFile(shortcut, ShortcutText(sample.target, sample.arguments), false, counts))
            laid[sample.category] = true;
    }
    // The folder's picture entry, which the launcher skips.
    for (int category = 0; category < CATEGORY_COUNT; ++category) {
        std::u16string shortcut = CategoryFolder(*titles, category) + u"\\icon.lnk";
        WriteNewDeviceFile(shortcut, ShortcutText("\\Program Files\\Samples\\icon.sh", ""), false, counts);
    }
    EndFileBatch();
    // Dropped once the shortcuts are in place, so that no scan between caches a folder without them.
    for (int category = 0; category < CATEGORY_COUNT; ++category)
        if (laid[category]) DropCategoryCache(category);
    return true;
}
