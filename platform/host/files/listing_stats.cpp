// The per-process record of listed folders' entries, kept valid by one inotify descriptor.
#include "listing_stats.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

const int KEPT_FOLDERS = 16;

// Every change to what a search reports of an entry, and the folder's own end. A read changes the
// access time, so reads count too.
const uint32_t WATCH_MASK = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                            IN_MOVED_TO | IN_ACCESS | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// Local file systems, whose every change passes through this kernel and so raises its event.
// Network, FUSE and overlay file systems may change underneath; they are stat'ed every time.
const unsigned long LOCAL_FILE_SYSTEMS[] = {
    EXT4_SUPER_MAGIC,  // also ext2 and ext3
    XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC, RAMFS_MAGIC, F2FS_SUPER_MAGIC, REISERFS_SUPER_MAGIC,
    0x3153464a,  // jfs
};

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// A record leaves with its entry: the entry's deletion or move raises an event.
using KeptEntry = std::pair<const std::string, HostEntryStat>;

struct FolderRecord {
    bool used = false;
    dev_t device = 0;
    ino_t inode = 0;
    // A watch's teardown holds up the process's exit by a millisecond or more, so a folder is
    // watched only once a listing meets a file that an earlier one stat'ed: a search repeated over
    // the same files, not two searches for different names. Until then, the inodes stat'ed.
    int watch = -1;
    std::unordered_set<ino_t> stated;
    uint64_t listing = 0;
    std::unordered_map<std::string, HostEntryStat, NameHash, std::equal_to<>> entries;
    // The plain files as the last listing met them (none where nothing was kept): the next listing
    // usually meets them in the same order, and then finds each without hashing its name.
    std::vector<KeptEntry*> order;
    std::vector<KeptEntry*> nextOrder;
};

struct ListingRecord {
    std::mutex lock;
    int inotifyFd = -1;
    uint64_t listings = 0;
    FolderRecord folders[KEPT_FOLDERS];
};

ListingRecord record;

void Forget(FolderRecord* folder) {
    if (folder->watch >= 0) inotify_rm_watch(record.inotifyFd, folder->watch);
    *folder = FolderRecord{};
}

// The descriptor is never closed: the close of one with watches waits for the kernel to retire
// them (5 to 15 ms). At exit its watches are removed, which does not wait, so that the kernel's
// own close a moment later finds them (mostly) retired.
void DropWatchesAtExit() {
    // A thread of the program's still listing keeps them: an exit never waits for it.
    std::unique_lock<std::mutex> guard(record.lock, std::try_to_lock);
    if (!guard.owns_lock()) return;
    for (FolderRecord& folder : record.folders) Forget(&folder);
}

FolderRecord* FolderOfWatch(int watch) {
    for (FolderRecord& folder : record.folders)
        if (folder.used && folder.watch == watch) return &folder;
    return nullptr;
}

// Applies every change reported since the last listing.
void DrainEvents() {
    if (record.inotifyFd < 0) return;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t got = read(record.inotifyFd, buffer, sizeof(buffer));
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                for (FolderRecord& folder : record.folders) Forget(&folder);
                continue;
            }
            FolderRecord* folder = FolderOfWatch(event->wd);
            if (folder == nullptr) continue;
            if (event->mask & IN_IGNORED) {
                folder->watch = -1;  // the kernel has removed it
                Forget(folder);
            } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                Forget(folder);
            } else if (event->len > 0) {
                auto entry = folder->entries.find(std::string_view(event->name));
                if (entry != folder->entries.end()) {
                    folder->entries.erase(entry);
                    folder->order.clear();
                }
            }
        }
    }
}

bool OnLocalFileSystem(int folderFd) {
    struct statfs info;
    if (fstatfs(folderFd, &info) != 0) return false;
    for (unsigned long magic : LOCAL_FILE_SYSTEMS)
        if (static_cast<unsigned long>(info.f_type) == magic) return true;
    return false;
}

// The folder's record, made (in place of the least recently listed) when it is new.
FolderRecord* FolderOf(const struct stat& folderInfo) {
    FolderRecord* oldest = &record.folders[0];
    for (FolderRecord& folder : record.folders) {
        if (folder.used && folder.device == folderInfo.st_dev && folder.inode == folderInfo.st_ino) return &folder;
        if (!folder.used || (oldest->used && folder.listing < oldest->listing)) oldest = &folder;
    }
    Forget(oldest);
    oldest->used = true;
    oldest->device = folderInfo.st_dev;
    oldest->inode = folderInfo.st_ino;
    return oldest;
}

// Watches the opened folder itself (through its descriptor, so that no other folder at the same
// path is watched instead); false when inotify cannot.
bool Watch(FolderRecord* folder, int folderFd) {
    if (record.inotifyFd < 0) {
        record.inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (record.inotifyFd < 0) return false;
        std::atexit(DropWatchesAtExit);
    }
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/fd/%d", folderFd);
    int watch = inotify_add_watch(record.inotifyFd, path, WATCH_MASK);
    if (watch < 0) return false;
    if (FolderRecord* same = FolderOfWatch(watch)) *same = FolderRecord{};  // the folder under a stale record
    folder->watch = watch;
    folder->stated = {};
    folder->entries.clear();
    folder->order.clear();
    return true;
}

// Whether the folder is watched by the time this file of it is stat'ed.
bool WatchedBefore(FolderRecord* folder, int folderFd, ino_t inode, bool* watchFailed) {
    if (folder->watch >= 0) return true;
    bool again = !folder->stated.insert(inode).second;
    if (!again || *watchFailed) return false;
    if (Watch(folder, folderFd)) return true;
    *watchFailed = true;  // not tried again in this listing
    return false;
}

bool StatAfresh(int folderFd, const char* name, struct stat* found, HostEntryStat* info) {
    if (fstatat(folderFd, name, found, 0) != 0 && fstatat(folderFd, name, found, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    *info = {found->st_ino, found->st_mode, found->st_size, found->st_atim, found->st_mtim};
    return true;
}

}  // namespace

HostListingStats::HostListingStats(int folderFd) : lock_(record.lock), folderFd_(folderFd) {
    DrainEvents();
    struct stat folderInfo;
    if (!OnLocalFileSystem(folderFd) || fstat(folderFd, &folderInfo) != 0) return;
    FolderRecord* folder = FolderOf(folderInfo);
    folder->listing = ++record.listings;
    folder->nextOrder.clear();
    slot_ = static_cast<int>(folder - record.folders);
}

HostListingStats::~HostListingStats() {
    if (slot_ < 0) return;
    FolderRecord& folder = record.folders[slot_];
    folder.order.swap(folder.nextOrder);  // nothing is dropped while a listing holds the lock
}

bool HostListingStats::Stat(const dirent* entry, HostEntryStat* info) {
    // Only a plain file's changes all reach the folder's watch: a folder's times change with its
    // own entries, a link's with its target.
    struct stat found;
    if (slot_ < 0 || entry->d_type != DT_REG ||
        !WatchedBefore(&record.folders[slot_], folderFd_, entry->d_ino, &watchFailed_))
        return StatAfresh(folderFd_, entry->d_name, &found, info);
    FolderRecord& folder = record.folders[slot_];
    size_t position = folder.nextOrder.size();
    KeptEntry* kept = position < folder.order.size() ? folder.order[position] : nullptr;
    if (kept == nullptr || kept->first != entry->d_name) {
        auto found = folder.entries.find(std::string_view(entry->d_name));
        kept = found != folder.entries.end() ? &*found : nullptr;
    }
    // A file renamed over this one has another inode, event or none.
    if (kept != nullptr && kept->second.inode == entry->d_ino) {
        *info = kept->second;
        folder.nextOrder.push_back(kept);
        return true;
    }
    folder.nextOrder.push_back(nullptr);
    if (!StatAfresh(folderFd_, entry->d_name, &found, info)) return false;
    // A file with another name may be changed through it without an event here.
    if (!S_ISREG(found.st_mode) || found.st_nlink != 1 || found.st_ino != entry->d_ino) return true;
    if (kept != nullptr) {
        kept->second = *info;
    } else {
        kept = &*folder.entries.emplace(entry->d_name, *info).first;
    }
    folder.nextOrder.back() = kept;
    return true;
}

size_t HostKeptEntryCount(int folderFd) {
    std::lock_guard<std::mutex> guard(record.lock);
    struct stat folderInfo;
    if (fstat(folderFd, &folderInfo) != 0) return 0;
    for (const FolderRecord& folder : record.folders)
        if (folder.used && folder.device == folderInfo.st_dev && folder.inode == folderInfo.st_ino)
            return folder.entries.size();
    return 0;
}
