#include "tools/home/upkeep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/api/registry.h"
#include "platform/host/internal/application_folders.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "platform/host/internal/write_all.h"

namespace {

const char RECORD_NAME[] = "device-stamps";
// A stamps file larger than this is not ours.
const size_t RECORD_LIMIT = 1 << 16;
// A change this recent may share its time stamp with a later one: file systems stamp from a
// coarse clock, and some only to the second.
const long long SETTLE_NS = 50'000'000LL;
const long long SETTLE_WHOLE_SECONDS_NS = 2'000'000'000LL;

// What the device tool reads besides the folders: the user's locale (the device's language and
// the applications' names), where the desktop entries are, and where our own files are.
const char* const VARIABLES[] = {"LANGUAGE",        "LC_ALL",    "LC_MESSAGES", "LANG", "XDG_DATA_HOME",
                                 "XDG_DATA_DIRS",   "HOME",      "XDG_CURRENT_DESKTOP", "TARVEL_ASSETS"};

// The device's folders the tool lays out, and what it keeps there.
const char16_t* const DEVICE_FOLDERS[] = {u"\\Program Files\\Tarvel", u"\\Program Files\\Samples", u"\\Windows",
                                          u"\\Windows\\Start Menu\\Programs"};

long long Nanoseconds(const timespec& time) { return time.tv_sec * 1'000'000'000LL + time.tv_nsec; }

class Stamper {
public:
    // A path's identity and times: a file replaced, written, or a folder whose entries changed.
    void Add(const char* label, const std::string& path) {
        struct stat info;
        char line[160];
        if (stat(path.c_str(), &info) != 0) {
            std::snprintf(line, sizeof line, "\tmissing\n");
        } else {
            std::snprintf(line, sizeof line, "\t%llx:%llx %lld %lld %lld\n", static_cast<unsigned long long>(info.st_dev),
                          static_cast<unsigned long long>(info.st_ino), Nanoseconds(info.st_mtim),
                          Nanoseconds(info.st_ctim), static_cast<long long>(info.st_size));
            for (long long at : {Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)})
                if (at > newest_) newest_ = at;
        }
        stamps_.text += std::string(label) + " " + path + line;
    }
    void AddVariable(const char* name) {
        const char* value = std::getenv(name);
        stamps_.text += std::string("variable ") + name + (value ? "=" + std::string(value) : std::string()) + "\n";
    }
    // Each folder right inside this one (the category folders of the Start menu).
    void AddSubfolders(const char* label, const std::string& folder) {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) return;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != ".." && entry->d_type == DT_DIR) names.push_back(name);
        }
        closedir(dir);
        // readdir's order is the file system's: sorted, equal folders give equal stamps.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) Add(label, folder + "/" + name);
    }
    DeviceStamps Done() {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        long long margin = newest_ % 1'000'000'000LL == 0 ? SETTLE_WHOLE_SECONDS_NS : SETTLE_NS;
        stamps_.settled = newest_ < Nanoseconds(now) - margin;
        return stamps_;
    }

private:
    DeviceStamps stamps_;
    long long newest_ = 0;
};

std::string HostPath(const char16_t* cePath) {
    std::string path;
    HostMapDevicePath(cePath, &path);
    return path;
}

std::string RecordPath() {
    std::string folder = HostDeviceRuntimeFolder("/tmp");
    return folder.empty() ? std::string() : folder + "/" + RECORD_NAME;
}

std::string ReadRecord(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) <= RECORD_LIMIT) {
        text.resize(static_cast<size_t>(info.st_size));
        ssize_t got = read(fd, text.data(), text.size());
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    close(fd);
    return text;
}

}  // namespace

DeviceStamps TakeDeviceStamps(const std::string& toolFolder) {
    Stamper stamper;
    // The tool itself and the installed files it links and copies into the device: an
    // installation's folders, or the build folder and the source tree's assets.
    stamper.Add("tool", toolFolder + "/tarvel-device");
    stamper.Add("programs", toolFolder + "/" TARVEL_PROGRAMS_FROM_TOOL);
    stamper.Add("programs", toolFolder);
    for (const char* assets : {"/" TARVEL_ASSETS_FROM_TOOL, "/../../../assets", "/../../assets", "/../assets"})
        stamper.Add("assets", toolFolder + assets);
    if (const char* assets = std::getenv("TARVEL_ASSETS"); assets != nullptr && assets[0] != 0)
        stamper.Add("assets", assets);
    // The device: its folders, the category folders, and the hive that names its language.
    stamper.Add("device", HostDeviceRoot());
    for (const char16_t* folder : DEVICE_FOLDERS) stamper.Add("device", HostPath(folder));
    stamper.AddSubfolders("category", HostPath(u"\\Windows\\Start Menu\\Programs"));
    stamper.Add("hive", HostHiveFolder() + "/" + HostHiveFileName(HKEY_CURRENT_USER));
    for (const std::string& folder : HostApplicationFolders()) stamper.Add("applications", folder);
    for (const char* name : VARIABLES) stamper.AddVariable(name);
    return stamper.Done();
}

bool StampsRecorded(const DeviceStamps& stamps) {
    std::string path = RecordPath();
    return !path.empty() && ReadRecord(path) == stamps.text;
}

void RecordStamps(const DeviceStamps& stamps) {
    std::string path = RecordPath();
    if (path.empty() || !stamps.settled) return;
    std::string temporary = path + "." + std::to_string(getpid()) + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool ok = HostWriteAll(fd, stamps.text.data(), stamps.text.size());
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}
