// Open files of the files module: the handle object and the share table that enforces the share
// modes between the handles of this process.
#pragma once
#include <sys/types.h>

#include "platform/host/api/kernel.h"
#include "platform/host/internal/handles.h"

struct HostFile : HostObject {
    int fd = -1;
    DWORD access = 0;
    DWORD share = 0;
    dev_t device = 0;
    ino_t inode = 0;
    // An unshared file opened to be emptied keeps its old bytes until it is closed, and is written
    // over them: cutting it at once makes the file system free its blocks, take new ones and flush
    // them at close, ten times the cost of the writes. Until then `end` is its size.
    bool cutAtClose = false;
    off_t end = 0;
    // Cuts a file opened to be emptied, closes it and gives up its share: 0, or the errno of the
    // first step that failed (the handle is closed all the same).
    int Close();
    ~HostFile() override;
};

// True when an open of the file (device, inode) with this access and share mode is compatible with
// every open handle on it; registers it then (the caller's HostFile then owns the entry).
bool HostClaimShare(dev_t device, ino_t inode, DWORD access, DWORD share);
void HostReleaseShare(dev_t device, ino_t inode, DWORD access, DWORD share);
// True when some open handle on the file does not allow it to be deleted.
bool HostShareForbidsDelete(dev_t device, ino_t inode);
// The platform's error for a failed host call.
DWORD HostErrorOfErrno(int error);
