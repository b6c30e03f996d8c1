// Files of the device: CreateFileW with the platform's dispositions and share modes.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "file_object.h"
#include "platform/host/internal/device.h"

// Returns 0 or the errno of the first failure. The cut needs the open descriptor, so it comes
// before close. Setting fd to -1 makes a second call do nothing, which lets CloseHandle close
// explicitly and the destructor run afterwards.
int HostFile::Close() {
    if (fd < 0) return 0;
    int error = 0;
    if (cutAtClose && ftruncate(fd, end) != 0) error = errno;
    HostReleaseShare(device, inode, access, share);
    if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    fd = -1;
    return error;
}

// Covers paths that drop the object without CloseHandle; an error has nobody to go to here.
HostFile::~HostFile() { Close(); }

namespace {

bool ParentExists(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    struct stat info;
    return stat(path.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Tells a missing file in an existing folder from a missing folder, as the platform's two error
// codes do.
DWORD MissingError(const std::string& path) { return ParentExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

HostFile* FileOf(HANDLE handle) {
    HostFile* file = HostFindHandleOf<HostFile>(handle);
    if (file == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

}  // namespace

// Maps the name, opens or makes the file, claims its share and only then empties it if the
// disposition asks for that. The last error is set on success too.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
    std::string path;
    if (name == nullptr || !HostMapDevicePath(name, &path)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Truncating needs write access, so TRUNCATE_EXISTING without GENERIC_WRITE is refused before
    // the disk is touched.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Access with neither generic bit still opens for reading, but ReadFile checks the stored
    // access and refuses.
    int mode = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    bool creates = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    // The file may appear or vanish between stat and open. Such a lost race starts over with a
    // fresh stat; after eight of them the call gives up with a sharing violation.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat info;
        bool exists = stat(path.c_str(), &info) == 0;
        if (exists && S_ISDIR(info.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (exists && disposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        if (!exists && !creates) {
            SetLastError(MissingError(path));
            return INVALID_HANDLE_VALUE;
        }
        // A new file is made exclusively; an existing one is opened untruncated, so that a sharing
        // conflict leaves its content alone. Never blocking: a FIFO would wait for its other end.
        int flags = mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        int fd = exists ? open(path.c_str(), flags) : open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if ((exists && errno == ENOENT) || (!exists && errno == EEXIST)) continue;  // raced with another process
            // ENXIO: a FIFO with no reader, opened to write.
            SetLastError(errno == ENOENT ? MissingError(path) : errno == ENXIO ? ERROR_ACCESS_DENIED : HostErrorOfErrno(errno));
            return INVALID_HANDLE_VALUE;
        }
        // Only regular files are files here: a FIFO, socket or device is refused as a folder is.
        struct stat opened;
        // Checked on the descriptor, since the name may by now lead to something other than what
        // stat saw. O_NONBLOCK served only the open and is taken off again.
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            close(fd);
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // The share is keyed by device and inode, so two names of one file conflict as well. On
        // refusal a file made by this very call is removed again.
        if (!HostClaimShare(opened.st_dev, opened.st_ino, access, shareMode)) {
            close(fd);
            if (!exists) unlink(path.c_str());
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        // From here the object owns the descriptor and the share claim: an early return destroys
        // it, and Close gives both back.
        auto file = std::make_unique<HostFile>();
        file->fd = fd;
        file->access = access;
        file->share = shareMode;
        file->device = opened.st_dev;
        file->inode = opened.st_ino;
        if (exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
            // With an exclusive open the old bytes stay on disk until Close cuts the file at end.
            // Until then end, not the size on disk, is the file's length, and reads, seeks and
            // GetFileSize go by it.
            if (shareMode == 0 && opened.st_size > 0) {
                file->cutAtClose = true;
            } else if (ftruncate(fd, 0) != 0) {
                SetLastError(HostErrorOfErrno(errno));
                return INVALID_HANDLE_VALUE;
            }
        }
        HANDLE handle = HostAddHandle(std::move(file));
        // CREATE_ALWAYS and OPEN_ALWAYS report an existing file through the last error although
        // the handle is valid, so callers must test the handle first.
        SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS);
        return handle;
    }
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
}

// Reads until the request is filled or the file ends. Reaching the end is success with a smaller
// count, 0 when already there.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped) {
    if (read != nullptr) *read = 0;
    HostFile* file = FileOf(handle);
    if (file == nullptr) return FALSE;
    if (!(file->access & GENERIC_READ) || (buffer == nullptr && toRead > 0)) {
        SetLastError(buffer == nullptr ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Bytes beyond end are old content awaiting the cut and must not be seen: with end 10 and
    // position 7, a request for 8 is reduced to 3.
    if (file->cutAtClose) {
        off_t at = lseek(file->fd, 0, SEEK_CUR);
        if (at >= file->end) toRead = 0;
        else if (static_cast<uint64_t>(file->end - at) < toRead) toRead = static_cast<DWORD>(file->end - at);
    }
    DWORD total = 0;
    while (total < toRead) {
        ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + total, toRead - total);
        if (n < 0 && errno == EINTR) continue;
        // The count read before the failure is still handed back.
        if (n < 0) {
            if (read != nullptr) *read = total;
            SetLastError(ERROR_READ_FAULT);
            return FALSE;
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
    }
    if (read != nullptr) *read = total;
    return TRUE;
}

// Repeats short writes until all is written. A failure part way returns FALSE, with written
// holding what did reach the file.
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped) {
    if (written != nullptr) *written = 0;
    HostFile* file = FileOf(handle);
    if (file == nullptr) return FALSE;
    if (!(file->access & GENERIC_WRITE) || (buffer == nullptr && toWrite > 0)) {
        SetLastError(buffer == nullptr ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD total = 0;
    while (total < toWrite) {
        ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + total, toWrite - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<DWORD>(n);
    }
    // The length grows only when the write passed it: with end 10, a write that stops at 6 leaves
    // 10.
    if (file->cutAtClose && total > 0) file->end = std::max(file->end, lseek(file->fd, 0, SEEK_CUR));
    if (written != nullptr) *written = total;
    if (total < toWrite) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    HostFile* file = FileOf(handle);
    struct stat info;
    if (file == nullptr || fstat(file->fd, &info) != 0) {
        if (file != nullptr) SetLastError(HostErrorOfErrno(errno));
        return INVALID_FILE_SIZE;
    }
    uint64_t size = static_cast<uint64_t>(file->cutAtClose ? file->end : info.st_size);
    if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
    // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE; the cleared last error lets a caller tell
    // such a size from a failure.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method) {
    HostFile* file = FileOf(handle);
    if (file == nullptr) return INVALID_SET_FILE_POINTER;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part the two halves form one signed 64-bit distance: high -1 and low -16 give
    // -16. Without it the 32-bit distance is sign-extended.
    int64_t move = distanceHigh != nullptr ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                                  static_cast<uint32_t>(distance))
                                           : static_cast<int64_t>(distance);
    // While a cut is pending, the end is the tracked length, as SEEK_END would count the old bytes
    // too.
    off_t base = whence == SEEK_SET ? 0
                 : whence == SEEK_END && file->cutAtClose ? file->end
                                                          : lseek(file->fd, 0, whence);
    if (base < 0 || base + move < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Past the end, the old bytes would show through the gap: the file is cut now.
    if (file->cutAtClose && base + move > file->end) {
        if (ftruncate(file->fd, file->end) != 0) {
            SetLastError(HostErrorOfErrno(errno));
            return INVALID_SET_FILE_POINTER;
        }
        // The size on disk now equals end, so the ordinary paths apply from here on and Close has
        // nothing left to cut.
        file->cutAtClose = false;
    }
    off_t position = lseek(file->fd, static_cast<off_t>(base + move), SEEK_SET);
    if (position < 0) {
        SetLastError(HostErrorOfErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    // As in GetFileSize, a valid low half may equal the failure value, and the last error decides.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(position);
}

// A file's last bytes may fail to reach the disk only now, or its cut at close: the caller hears of it.
BOOL CloseHandle(HANDLE object) {
    // Handles of other kinds give null here and are simply removed. For a file, Close runs first,
    // because removing the handle could not report its error; the handle is gone even when FALSE
    // is returned for such an error.
    HostFile* file = HostFindHandleOf<HostFile>(object);
    int error = file != nullptr ? file->Close() : 0;
    if (!HostRemoveHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (error != 0) {
        SetLastError(HostErrorOfErrno(error));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR name) {
    std::string path;
    if (name == nullptr || !HostMapDevicePath(name, &path)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat info;
    // lstat looks at the name itself, so a symbolic link is what gets deleted, not its target.
    if (lstat(path.c_str(), &info) != 0) {
        SetLastError(MissingError(path));
        return FALSE;
    }
    if (S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // unlink would succeed on an open file, so the share modes of open handles have to be asked
    // explicitly.
    if (HostShareForbidsDelete(info.st_dev, info.st_ino)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        SetLastError(HostErrorOfErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// Moves by rename, so the content is not copied; another file system gives ERROR_NOT_SAME_DEVICE.
// Folders are refused only when the target name exists.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
    std::string from, to;
    if (existing == nullptr || newName == nullptr || !HostMapDevicePath(existing, &from) ||
        !HostMapDevicePath(newName, &to)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat source, target;
    if (lstat(from.c_str(), &source) != 0) {
        SetLastError(MissingError(from));
        return FALSE;
    }
    bool replaces = lstat(to.c_str(), &target) == 0;
    if (replaces && (S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // An open handle that does not let its file be deleted keeps it from moving and from being replaced.
    if (HostShareForbidsDelete(source.st_dev, source.st_ino) ||
        (replaces && HostShareForbidsDelete(target.st_dev, target.st_ino))) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // Without the replace flag the kernel itself refuses an existing target, which also covers one
    // that appears after the lstat above.
    unsigned int how = (flags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE;
    int moved = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), how);
    if (moved != 0 && how != 0 && errno == EINVAL) {
        // A file system without the no-replace flag: a hard link fails on an existing name.
        moved = link(from.c_str(), to.c_str());
        if (moved == 0) unlink(from.c_str());
    }
    if (moved != 0) {
        // The source was found above, so ENOENT is put down to the target's folder.
        DWORD error = errno == EEXIST ? ERROR_ALREADY_EXISTS
                      : errno == EXDEV ? ERROR_NOT_SAME_DEVICE
                      : errno == ENOENT ? MissingError(to)
                                        : HostErrorOfErrno(errno);
        SetLastError(error);
        return FALSE;
    }
    // Syncing the target's folder puts the new name on disk. A failure here is reported although
    // the move has already taken place.
    if (flags & MOVEFILE_WRITE_THROUGH) {
        size_t slash = to.rfind('/');
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
        int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool synced = dir >= 0 && fsync(dir) == 0;
        if (dir >= 0) close(dir);
        if (!synced) {
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES security) {
    std::string path;
    if (name == nullptr || !HostMapDevicePath(name, &path)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(path.c_str(), 0755) != 0) {
        // mkdir gives ENOENT when the parent is missing; parents are not made along the way.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : HostErrorOfErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR name) {
    std::string path;
    if (name == nullptr || !HostMapDevicePath(name, &path)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat info;
    // Follows links, unlike DeleteFileW, so a link reports the attributes of its target.
    if (stat(path.c_str(), &info) != 0) {
        SetLastError(errno == ENOENT ? MissingError(path) : HostErrorOfErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Looks at the owner's write bit alone, not at whether this process may write.
    if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}
