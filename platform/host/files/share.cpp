/*
 * Keeps one list of this process's reading or writing opens, keyed by device and inode, so that
 * two paths to one file meet in the same entries. A claim checks a new open against the list and
 * adds it under one lock, so two threads cannot both pass. A release must repeat the claim's four
 * values to take it out. Delete checks read the same list; the errno mapping stands apart from it.
 */
#include <cerrno>
#include <mutex>
#include <vector>

#include "file_object.h"

namespace {

struct ShareEntry {
    dev_t device;
    ino_t inode;
    DWORD access;
    DWORD share;
};

std::mutex shareLock;
std::vector<ShareEntry> openFiles;

bool Reads(DWORD access) { return (access & GENERIC_READ) != 0; }
bool Writes(DWORD access) { return (access & GENERIC_WRITE) != 0; }

}  // namespace

bool HostClaimShare(dev_t device, ino_t inode, DWORD access, DWORD share) {
    std::lock_guard<std::mutex> guard(shareLock);
    // An open that neither reads nor writes takes no part in sharing.
    if (!Reads(access) && !Writes(access)) return true;
    for (const ShareEntry& open : openFiles) {
        if (open.device != device || open.inode != inode) continue;
        // Each side must allow what the other does.
        if (Reads(access) && !(open.share & FILE_SHARE_READ)) return false;
        if (Writes(access) && !(open.share & FILE_SHARE_WRITE)) return false;
        // A file already open for writing refuses a newcomer that shares only FILE_SHARE_READ,
        // even if the newcomer just reads.
        if (Reads(open.access) && !(share & FILE_SHARE_READ)) return false;
        if (Writes(open.access) && !(share & FILE_SHARE_WRITE)) return false;
    }
    openFiles.push_back({device, inode, access, share});
    return true;
}

void HostReleaseShare(dev_t device, ino_t inode, DWORD access, DWORD share) {
    if (!Reads(access) && !Writes(access)) return;
    std::lock_guard<std::mutex> guard(shareLock);
    for (auto it = openFiles.begin(); it != openFiles.end(); ++it) {
        // Equal entries are interchangeable, so removing the first one found leaves the right
        // count.
        if (it->device == device && it->inode == inode && it->access == access && it->share == share) {
            openFiles.erase(it);
            return;
        }
    }
}

bool HostShareForbidsDelete(dev_t device, ino_t inode) {
    std::lock_guard<std::mutex> guard(shareLock);
    // Opens with neither read nor write access have no entry, so they do not forbid deletion.
    for (const ShareEntry& open : openFiles)
        if (open.device == device && open.inode == inode && !(open.share & FILE_SHARE_DELETE)) return true;
    return false;
}

DWORD HostErrorOfErrno(int error) {
    switch (error) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case ENOSPC: case EDQUOT: return ERROR_WRITE_FAULT;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
        // Even 0 ends up here, so the result is never success.
        default: return ERROR_ACCESS_DENIED;
    }
}
