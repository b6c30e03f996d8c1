// The device folder and the mapping of CE paths into it.
#include "platform/host/internal/device.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/host/api/kernel.h"
#include "platform/host/internal/utf.h"

namespace {

// Guards cachedRoot, where an empty string means that the root has not been worked out yet.
std::mutex rootLock;
std::string cachedRoot;

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A relative XDG_DATA_HOME is ignored; without a HOME the device lies under /tmp.
std::string DefaultDeviceFolder() {
    std::string dataHome;
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        dataHome = xdg;
    } else {
        const char* home = getenv("HOME");
        dataHome = std::string(home != nullptr && home[0] != 0 ? home : "/tmp") + "/.local/share";
    }
    return StripTrailingSlashes(dataHome) + "/tarvel/device";
}

// Makes each missing folder from the top down: "/a/b" makes "/a", then at npos the whole path. The
// search starts at 1 to skip the leading slash. Results of mkdir are ignored, since existing
// parents fail too.
void MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        mkdir(part.c_str(), 0755);
        if (slash == std::string::npos) break;
    }
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Uses lstat, so a symbolic link counts as an entry even when its target is gone.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name without regard to case; the exact name first.
bool FindEntry(const std::string& folder, const std::string& name, std::string* found) {
    // The exact name saves reading the folder and settles which entry is meant when several differ
    // only by case. Otherwise the first match in readdir order is taken.
    if (Exists(folder + "/" + name)) {
        *found = name;
        return true;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    std::u16string wanted = HostFromUtf8(name.c_str());
    bool matched = false;
    while (dirent* entry = readdir(dir)) {
        std::u16string candidate = HostFromUtf8(entry->d_name);
        if (candidate.size() == wanted.size() && _wcsicmp(candidate.c_str(), wanted.c_str()) == 0) {
            *found = entry->d_name;
            matched = true;
            break;
        }
    }
    closedir(dir);
    return matched;
}

}  // namespace

// Worked out once, at the first call, and then served from the cache; a later change of
// TARVEL_DEVICE counts only after HostResetDeviceRoot. The folder must exist before realpath,
// which fails on a missing path.
const std::string& HostDeviceRoot() {
    std::lock_guard<std::mutex> guard(rootLock);
    if (cachedRoot.empty()) {
        const char* configured = getenv("TARVEL_DEVICE");
        std::string root = configured != nullptr && configured[0] != 0 ? configured : DefaultDeviceFolder();
        if (root[0] != '/') {
            char cwd[PATH_MAX];
            if (getcwd(cwd, sizeof cwd) != nullptr) root = std::string(cwd) + "/" + root;
        }
        root = StripTrailingSlashes(root);
        if (!IsFolder(root)) MakeFolders(root);
        // The canonical form, so that /proc/self/exe and other resolved paths compare with it.
        char resolved[PATH_MAX];
        if (realpath(root.c_str(), resolved) != nullptr) root = resolved;
        cachedRoot = root;
    }
    return cachedRoot;
}

void HostResetDeviceRoot() {
    std::lock_guard<std::mutex> guard(rootLock);
    cachedRoot.clear();
}

// Splits the path at either slash and follows it from the root, taking at each level the spelling
// found on disk. Empty parts and "." are dropped, so "\" and "\.\" both give the root itself. A
// ".." anywhere is refused, and hostPath is then left untouched. Success does not mean that the
// file exists.
bool HostMapDevicePath(const WCHAR* cePath, std::string* hostPath) {
    if (cePath == nullptr || cePath[0] == 0) return false;
    std::vector<std::string> parts;
    std::u16string part;
    // The final null is handled like a separator, so the last part is stored before the loop ends.
    for (const WCHAR* p = cePath;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (part == u"..") return false;
            if (!part.empty() && part != u".") parts.push_back(HostToUtf8(part.c_str(), part.size()));
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
    std::string path = HostDeviceRoot();
    bool lookUp = true;
    for (const std::string& name : parts) {
        std::string found;
        if (lookUp && FindEntry(path, name, &found)) {
            path += "/" + found;
        } else {
            // Below a component that does not exist there is nothing to look up.
            lookUp = false;
            path += "/" + name;
        }
    }
    *hostPath = path;
    return true;
}

// The reverse of HostMapDevicePath, by text alone: the disk is not asked, so hostPath must be
// spelled as the canonical root is.
bool HostUnmapDevicePath(const std::string& hostPath, std::u16string* cePath) {
    const std::string& root = HostDeviceRoot();
    if (hostPath.compare(0, root.size(), root) != 0) return false;
    // A root "/x/device" is also a prefix of "/x/device2", which lies outside it; the next
    // character must be a slash or the end.
    if (hostPath.size() > root.size() && hostPath[root.size()] != '/') return false;
    std::string rest = hostPath.substr(root.size());
    std::u16string result;
    std::string name;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '/') {
            if (name == "..") return false;
            if (!name.empty() && name != ".") {
                // Appended piece by piece: gcc 12 warns wrongly (-Wrestrict) of u"\\" + a temporary.
                result += u'\\';
                result += HostFromUtf8(name.c_str());
            }
            name.clear();
        } else {
            name += rest[i];
        }
    }
    *cePath = result.empty() ? u"\\" : result;
    return true;
}

// A sibling of the device folder, not a child: "/x/device" gives "/x/device.registry".
std::string HostHiveFolder() {
    return HostDeviceRoot() + ".registry";
}
