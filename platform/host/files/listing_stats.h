// The stat fields of the entries of recently listed folders, so that a search repeated over an
// unchanged folder need not stat each entry. An inotify watch on the folder, added before the
// entries it keeps are stat'ed, drops a record when its entry changes. Folders on file systems whose
// changes inotify may miss, and entries that may change without an event to the folder
// (directories, links, files with more than one name), are stat'ed every time.
#pragma once
#include <dirent.h>
#include <sys/types.h>
#include <time.h>

#include <mutex>

// What a search reports of an entry.
struct HostEntryStat {
    ino_t inode;
    mode_t mode;
    off_t size;
    struct timespec accessTime;
    struct timespec writeTime;
};

// One listing of an opened folder; it holds the record's lock while it lives.
class HostListingStats {
public:
    explicit HostListingStats(int folderFd);
    ~HostListingStats();
    HostListingStats(const HostListingStats&) = delete;
    HostListingStats& operator=(const HostListingStats&) = delete;

    // The entry's stat, following links (a dangling link's own); false when it cannot be had.
    bool Stat(const dirent* entry, HostEntryStat* info);

private:
    std::unique_lock<std::mutex> lock_;
    int folderFd_;
    int slot_ = -1;  // -1: nothing is kept for this folder
    bool watchFailed_ = false;
};

// How many entries are kept for the opened folder (for tests).
size_t HostKeptEntryCount(int folderFd);
