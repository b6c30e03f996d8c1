/*
 * Puts awkward things at a path, clearing what was there first, and lists the makers with a
 * description for tests to loop over.
 */
#include "odd_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

bool Clear(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // A path that does not exist is no error here, and a link is removed without its target. The
    // call resets error, so its outcome alone decides the result.
    std::filesystem::remove_all(path, error);
    return !error;
}

bool MakeFifo(const std::string& path) { return Clear(path) && mkfifo(path.c_str(), 0644) == 0; }
bool MakeZeroLink(const std::string& path) { return Clear(path) && symlink("/dev/zero", path.c_str()) == 0; }
bool MakeGigabyte(const std::string& path) { return MakeSparseFile(path, 1LL << 30); }
bool MakeFolder(const std::string& path) { return Clear(path) && mkdir(path.c_str(), 0755) == 0; }

}  // namespace

bool MakeSparseFile(const std::string& path, long long size) {
    if (!Clear(path)) return false;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Only the length is set, so a file system with sparse files stores no data blocks.
    bool made = ftruncate(fd, size) == 0;
    // close stands first so that it also runs when ftruncate failed.
    return close(fd) == 0 && made;
}

const std::vector<OddFile>& OddFiles() {
    static const std::vector<OddFile> files = {
        {"a FIFO", MakeFifo},
        {"a link to /dev/zero", MakeZeroLink},
        {"a 1 GB sparse file", MakeGigabyte},
        {"a folder", MakeFolder},
    };
    return files;
}
