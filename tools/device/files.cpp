#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device_tool.h"
#include "platform/common/shortcut.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"

namespace {

// A new file of a batch: its temporary written and its write-back started, still open.
struct PendingFile {
    std::string path;
    int fd = -1;
    LayoutCounts* counts = nullptr;
};

// The file batch, owned here: open between BeginFileBatch and EndFileBatch.
struct FileBatch {
    bool open = false;
    std::vector<PendingFile> files;
};
FileBatch batch;

int WriteAll(int fd, const std::string& content) {
    for (size_t done = 0; done < content.size();) {
        ssize_t wrote = write(fd, content.data() + done, content.size() - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
        } else if (wrote == 0) {
            return EIO;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// The temporary of `path`, opened anew: a temporary left by a run that was killed is ours to
// replace, as one run at a time holds the lock. A descriptor, or -1 with errno set.
int OpenTemporary(const std::string& path, bool executable) {
    std::string temporary = TemporaryOf(path);
    unlink(temporary.c_str());
    return open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, executable ? 0755 : 0644);
}

void CountPlacement(const std::string& path, int error, LayoutCounts* counts) {
    if (error == 0) {
        ++counts->created;
    } else if (error == EEXIST) {
        ++counts->kept;
    } else {
        fprintf(stderr, "tarvel-device: cannot write %s: %s\n", path.c_str(), strerror(error));
        ++counts->failed;
    }
}

}  // namespace

std::string DeviceFolder(const std::u16string& cePath, LayoutCounts* counts) {
    std::u16string partial;
    std::string host;
    // Running one step past the end handles the last component like the others: "\Windows\Start
    // Menu" tries "\Windows", then the whole path. The leading backslash finds partial empty and
    // is skipped.
    for (size_t i = 0; i <= cePath.size(); ++i) {
        if (i == cePath.size() || cePath[i] == u'\\') {
            if (!partial.empty() && HostMapDevicePath(partial.c_str(), &host) && !Exists(host)) {
                if (mkdir(host.c_str(), 0755) == 0) {
                    ++counts->created;
                } else {
                    fprintf(stderr, "tarvel-device: cannot create %s: %s\n", host.c_str(), strerror(errno));
                    ++counts->failed;
                }
            }
        }
        if (i < cePath.size()) partial += cePath[i];
    }
    HostMapDevicePath(cePath.c_str(), &host);
    return host;
}

// lstat does not follow links, so a dangling symbolic link also counts as present and is left
// alone.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::string HostPath(const std::u16string& cePath) {
    std::string host;
    HostMapDevicePath(cePath.c_str(), &host);
    return host;
}

std::string TemporaryOf(const std::string& path) { return path + ".tarvel-new"; }

int SyncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

int MoveNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a file is linked, then unlinked; a folder renamed after a look.
    struct stat info;
    if (lstat(from.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) {
        if (link(from.c_str(), to.c_str()) != 0) return errno;
        return unlink(from.c_str()) == 0 ? 0 : errno;
    }
    if (Exists(to)) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int WriteWholeFile(const std::string& path, const std::string& content, const WholeFile& how) {
    std::string temporary = TemporaryOf(path);
    int fd = OpenTemporary(path, how.executable);
    if (fd < 0) return errno;
    int error = WriteAll(fd, content);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0) {
        if (how.replace)
            error = rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
        else
            error = MoveNoReplace(temporary, path);
    }
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    return how.durable ? SyncFolder(path.substr(0, path.rfind('/'))) : 0;
}

bool WriteNewDeviceFile(const std::u16string& cePath, const std::string& content, bool executable, LayoutCounts* counts) {
    std::u16string folder = cePath.substr(0, cePath.rfind(u'\\'));
    if (!folder.empty()) DeviceFolder(folder, counts);
    std::string path;
    if (!HostMapDevicePath(cePath.c_str(), &path)) return false;
    if (Exists(path)) {
        unlink(TemporaryOf(path).c_str());  // one a killed run left
        ++counts->kept;
        return false;
    }
    if (batch.open) {
        // Asked twice in one batch: the first write stands, as it would have once in place.
        for (const PendingFile& file : batch.files)
            if (file.path == path) {
                ++counts->kept;
                return false;
            }
        int fd = OpenTemporary(path, executable);
        int error = fd < 0 ? errno : WriteAll(fd, content);
        // Its write-back starts now, so that the syncs at the batch's end find little left to do.
        if (error == 0 && sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0 && errno != ENOSYS && errno != EINVAL)
            error = errno;
        if (error != 0) {
            if (fd >= 0) close(fd);
            unlink(TemporaryOf(path).c_str());
            CountPlacement(path, error, counts);
            return false;
        }
        batch.files.push_back({.path = path, .fd = fd, .counts = counts});
        return true;
    }
    // Moved into place only where nothing is, so that a file that appeared meanwhile is kept; a
    // half-written file is never seen under the final name.
    int error = WriteWholeFile(path, content, {.executable = executable, .replace = false});
    CountPlacement(path, error, counts);
    return error == 0;
}

void BeginFileBatch() { batch.open = true; }

void EndFileBatch() {
    // Every temporary is synced before any is renamed, so that a power cut leaves each file whole
    // or absent as one at a time did; the first sync commits the others' metadata with its own.
    std::vector<int> errors;
    for (const PendingFile& file : batch.files) {
        int error = fsync(file.fd) == 0 ? 0 : errno;
        if (close(file.fd) != 0 && error == 0) error = errno;
        errors.push_back(error);
    }
    for (size_t i = 0; i < batch.files.size(); ++i) {
        const PendingFile& file = batch.files[i];
        std::string temporary = TemporaryOf(file.path);
        int error = errors[i] != 0 ? errors[i] : MoveNoReplace(temporary, file.path);
        if (error != 0) unlink(temporary.c_str());
        CountPlacement(file.path, error, file.counts);
    }
    batch = {};
}

std::string ShortcutText(const std::string& target, const std::string& arguments) {
    ShortcutParts parts;
    parts.target = HostFromUtf8(target.c_str());
    parts.arguments = HostFromUtf8(arguments.c_str());
    std::u16string text;
    return FormatShortcut(parts, &text) ? HostToUtf8(text.c_str()) : std::string();
}

std::string EscapeField(const std::u16string& name) {
    std::string bytes = HostToUtf8(name.c_str(), name.size()), out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == '%') {
            char code[4];
            snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool UnescapeField(const std::string& field, std::u16string* name) {
    std::string bytes;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            bytes += field[i];
            continue;
        }
        if (i + 2 >= field.size() || !isxdigit(static_cast<unsigned char>(field[i + 1])) ||
            !isxdigit(static_cast<unsigned char>(field[i + 2])))
            return false;
        long value = strtol(field.substr(i + 1, 2).c_str(), nullptr, 16);
        bytes += static_cast<char>(value);
        i += 2;
    }
    *name = HostFromUtf8(bytes.c_str(), bytes.size());
    return true;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}
