// The device's runtime folder: where its live files go (the messaging sockets, the volatile status
// values, the remembered screen sizes). Its usual name under /tmp or /dev/shm is one that anyone
// can take first; a folder there that is not this user's alone is never used. Its place is taken
// by a folder of a random name, recorded in the user's cache folder, which only the user can
// write, so that every program of the device finds the same one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/internal/device.h"
#include "platform/host/internal/write_all.h"

namespace {

// The record's text is a path: a larger file is not one of ours.
const size_t RECORD_LIMIT = 4096;

uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// A real folder (no symbolic link) of this user's that nobody else may enter or change.
bool OursAlone(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// A folder someone else made, or one others may enter, is not used; a missing one is made, or
// without create taken as it would be made.
bool PrivateFolder(const std::string& path, bool create) {
    if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return !create && errno == ENOENT;
    return OursAlone(info);
}

// $XDG_CACHE_HOME/tarvel, else ~/.cache/tarvel, made when missing (with make); empty when it is
// not the user's alone (then no record can be trusted).
std::string RecordFolder(bool make) {
    std::string cache;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        cache = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return "";
        cache = std::string(home) + "/.cache";
    }
    std::string folder = cache + "/tarvel";
    if (make) {
        mkdir(cache.c_str(), 0700);
        mkdir(folder.c_str(), 0700);
    }
    struct stat info;
    return lstat(folder.c_str(), &info) == 0 && OursAlone(info) ? folder : "";
}

std::string ReadRecord(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat info;
    std::string text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) < RECORD_LIMIT) {
        char buffer[RECORD_LIMIT];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) text.assign(buffer, static_cast<size_t>(got));
    }
    close(fd);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Whole or not at all: a new file beside the record, renamed over it.
bool WriteRecord(const std::string& path, const std::string& folder) {
    std::string temporary = path + ".new";
    unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string text = folder + "\n";
    bool ok = HostWriteAll(fd, text.data(), text.size());
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

// Only a name of this device's pattern beside `usual`: the record names no other place.
bool StandInName(const std::string& recorded, const std::string& usual) {
    std::string prefix = usual + "-";
    return recorded.size() > prefix.size() && recorded.compare(0, prefix.size(), prefix) == 0 &&
           recorded.find('/', prefix.size()) == std::string::npos;
}

// The recorded stand-in while it is there and ours alone. Read without the lock: the record is
// only ever replaced whole.
std::string LiveStandIn(const std::string& usual, const std::string& recordName) {
    std::string records = RecordFolder(false);
    if (records.empty()) return "";
    std::string recorded = ReadRecord(records + "/" + recordName);
    struct stat info;
    if (!StandInName(recorded, usual) || lstat(recorded.c_str(), &info) != 0 || !OursAlone(info)) return "";
    return recorded;
}

// The folder that stands in for `usual` (taken by someone else): the recorded one while it is
// still ours alone (made again under its name when it was removed), else a new one of a random
// name beside `usual`, recorded. Chosen under a lock in the record's folder, so that programs
// starting together agree. It is made even without create: its name is known only once it is.
std::string StandInFolder(const std::string& usual, const std::string& recordName) {
    std::string records = RecordFolder(true);
    if (records.empty()) return "";
    int lock = open((records + "/runtime.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) return "";
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string record = records + "/" + recordName;
    std::string recorded = ReadRecord(record);
    std::string folder;
    if (StandInName(recorded, usual) && PrivateFolder(recorded, true)) {
        folder = recorded;
    } else {
        std::string pattern = usual + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            if (WriteRecord(record, pattern)) folder = pattern;
            else rmdir(pattern.c_str());
        }
    }
    close(lock);  // and with it the lock
    return folder;
}

}  // namespace

std::string HostDeviceRuntimeFolder(const char* fallbackRoot, bool create) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(HostDeviceRoot())));
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::string folder = std::string(runtime) + "/tarvel-" + hash;
        if (PrivateFolder(folder, create)) return folder;
    }
    std::string usual = std::string(fallbackRoot) + "/tarvel-" + std::to_string(getuid()) + "-" + hash;
    // One record for each root: "/dev/shm" gives "runtime-<hash>-dev-shm".
    std::string recordName = std::string("runtime-") + hash;
    for (const char* c = fallbackRoot; *c; ++c) recordName += *c == '/' ? '-' : *c;
    // A stand-in that programs of the device still use stays theirs, even once the usual name is
    // free again: a program started then must find them.
    if (std::string standIn = LiveStandIn(usual, recordName); !standIn.empty()) return standIn;
    if (PrivateFolder(usual, create)) return usual;
    return StandInFolder(usual, recordName);
}
