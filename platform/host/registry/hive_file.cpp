#include "hive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "hive_text.h"
#include "platform/host/api/registry.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"

namespace {

// What identifies one version of a hive file. A save replaces the file by rename, so the inode
// changes; since a freed inode may be reused at once, size and nanosecond mtime must match too,
// and every save makes its mtime later than the one it replaces.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

struct Hive {
    HKEY root;
    HiveKey tree;
    bool loaded = false;      // tree matches the file version in identity
    bool unreadable = false;  // the file exists but could not be read: never overwrite it
    FileIdentity identity;
};

struct HiveFolderState {
    std::string folder;
    int lockFd = -1;
    pid_t lockPid = 0;
    Hive hives[HIVE_COUNT] = {{HKEY_CURRENT_USER}, {HKEY_LOCAL_MACHINE}};
};

HiveFolderState state;

std::string HivePath(HiveId hive) { return state.folder + "/" + HostHiveFileName(state.hives[hive].root); }

// Tests point TARVEL_DEVICE elsewhere between cases; a new folder starts from nothing.
void FollowFolder() {
    std::string folder = HostHiveFolder();
    if (folder == state.folder) return;
    if (state.lockFd >= 0) close(state.lockFd);
    state.folder = folder;
    state.lockFd = -1;
    for (Hive& hive : state.hives) {
        hive.tree = HiveKey();
        hive.loaded = false;
        hive.unreadable = false;
        hive.identity = FileIdentity();
    }
}

bool MakeFolders(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

LONG ErrorOf(int error) { return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE; }

class HiveLock {
public:
    LONG Take() {
        if (state.lockFd >= 0 && state.lockPid != getpid()) {
            close(state.lockFd);  // a forked child must not share its parent's lock
            state.lockFd = -1;
        }
        if (state.lockFd < 0) {
            if (!MakeFolders(state.folder)) return ErrorOf(errno);
            std::string path = state.folder + "/" HOST_HIVE_LOCK_NAME;
            state.lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (state.lockFd < 0) return ErrorOf(errno);
            state.lockPid = getpid();
        }
        while (flock(state.lockFd, LOCK_EX) != 0) {
            if (errno != EINTR) return ErrorOf(errno);
        }
        held_ = true;
        return ERROR_SUCCESS;
    }
    ~HiveLock() {
        if (held_) flock(state.lockFd, LOCK_UN);
    }

private:
    bool held_ = false;
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Test hook: a writer that stops for good between the fsync of its new file and the rename, so
// that a test can kill it at the most delicate moment. The named file tells the test it is there.
void PauseBeforeRenameForTests() {
    const char* marker = std::getenv("TARVEL_TEST_HIVE_PAUSE");
    if (marker == nullptr || *marker == 0) return;
    int fd = open(marker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    for (;;) pause();
}

// Temporary file in the same folder, fsync, rename over the hive, fsync of the folder.
LONG SaveHive(HiveId id) {
    Hive& hive = state.hives[id];
    std::string text = HIVE_HEADER "\n";
    FormatRegTree(RootName(hive.root), hive.tree, true, &text);

    std::string path = HivePath(id);
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return ErrorOf(errno);
    struct stat st;
    bool ok = WriteAll(fd, text) && fstat(fd, &st) == 0;
    if (ok && hive.identity.exists && IdentityOf(st).mtimeNs <= hive.identity.mtimeNs) {
        long long later = hive.identity.mtimeNs + 1;
        struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(later / 1000000000LL), static_cast<long>(later % 1000000000LL)}};
        ok = futimens(fd, times) == 0 && fstat(fd, &st) == 0;
    }
    ok = ok && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        PauseBeforeRenameForTests();
        ok = rename(temporary.c_str(), path.c_str()) == 0;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        hive.loaded = false;  // the tree holds a change that is not on disk: read the file again
        return ErrorOf(error);
    }
    int dir = open(state.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    hive.identity = IdentityOf(st);
    hive.loaded = true;
    hive.unreadable = false;
    return ERROR_SUCCESS;
}

// Renames a hive that cannot be parsed to <name>.bad-<time>, never over an earlier one.
bool MoveAside(HiveId id, const std::string& why) {
    std::string path = HivePath(id);
    char stamp[32];
    time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string target;
    bool moved = false;
    for (int n = 1; n < 1000 && !moved; ++n) {
        target = path + ".bad-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            moved = true;
        } else if (errno == EEXIST) {
            continue;
        } else if ((errno == EINVAL || errno == ENOSYS) && access(target.c_str(), F_OK) != 0) {
            moved = rename(path.c_str(), target.c_str()) == 0;
        }
        if (!moved) break;
    }
    if (!moved) {
        std::fprintf(stderr, "tarvel: registry hive %s cannot be parsed (%s) nor moved aside\n", path.c_str(),
                     why.c_str());
        return false;
    }
    std::fprintf(stderr, "tarvel: registry hive %s cannot be parsed (%s); kept as %s, starting anew\n",
                 path.c_str(), why.c_str(), target.c_str());
    return true;
}

// Reads the hive file when it is not the version the tree was made from.
LONG LoadHive(HiveId id, bool locked) {
    Hive& hive = state.hives[id];
    std::string path = HivePath(id);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            hive.tree = HiveKey();
            hive.loaded = false;
            hive.unreadable = true;
            return ERROR_CANTREAD;
        }
        if (!hive.loaded || hive.identity.exists) {
            hive.tree = HiveKey();
            hive.identity = FileIdentity();
            hive.loaded = true;
            hive.unreadable = false;
        }
        return ERROR_SUCCESS;
    }
    if (hive.loaded && hive.identity == IdentityOf(st)) return ERROR_SUCCESS;

    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return LoadHive(id, locked);  // removed meanwhile
        hive.tree = HiveKey();
        hive.loaded = false;
        hive.unreadable = true;
        return ERROR_CANTREAD;
    }
    std::string bytes;
    bool ok = fstat(fd, &st) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;  // shorter than stat said: a person editing in place
                bytes.resize(done);
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (!ok) {
        hive.tree = HiveKey();
        hive.loaded = false;
        hive.unreadable = true;
        return ERROR_CANTREAD;
    }

    std::vector<RegRecord> records;
    std::string why;
    HiveKey tree;
    bool changed = false;
    bool parsed = bytes.empty() || ParseRegText(bytes, &records, &why);
    if (parsed && !ApplyRegRecords(records, hive.root, &tree, &changed)) {
        parsed = false;
        why = "a key of another root";
    }
    if (parsed) {
        hive.tree = std::move(tree);
        hive.identity = IdentityOf(st);
        hive.loaded = true;
        hive.unreadable = false;
        return ERROR_SUCCESS;
    }
    if (!locked) {
        HiveLock lock;
        LONG status = lock.Take();
        if (status != ERROR_SUCCESS) {
            hive.tree = HiveKey();
            hive.loaded = false;
            hive.unreadable = true;
            return status;
        }
        return LoadHive(id, true);  // look again under the lock: a writer may have just fixed it
    }
    hive.tree = HiveKey();
    if (!MoveAside(id, why)) {
        hive.loaded = false;
        hive.unreadable = true;  // never write over a file that is still there
        return ERROR_CANTREAD;
    }
    hive.identity = FileIdentity();
    return SaveHive(id);
}

}  // namespace

const char* HostHiveFileName(HKEY root) {
    if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER.reg";
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE.reg";
    return nullptr;
}

std::recursive_mutex& RegistryMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

HiveKey* CurrentHive(HiveId hive, LONG* status) {
    FollowFolder();
    LONG result = LoadHive(hive, false);
    if (status != nullptr) *status = result;
    return &state.hives[hive].tree;
}

LONG ModifyHive(HiveId id, const std::function<LONG(HiveKey* tree, bool* changed)>& change) {
    FollowFolder();
    HiveLock lock;
    LONG status = lock.Take();
    if (status != ERROR_SUCCESS) return status;
    status = LoadHive(id, true);
    if (status != ERROR_SUCCESS) return status;
    bool changed = false;
    status = change(&state.hives[id].tree, &changed);
    if (changed) {
        LONG saved = SaveHive(id);
        if (saved != ERROR_SUCCESS) return saved;
    }
    return status;
}

FILETIME HiveWriteTime(HiveId hive) {
    // 100 ns intervals since 1601.
    unsigned long long t = 0;
    const FileIdentity& id = state.hives[hive].identity;
    if (id.exists) t = static_cast<unsigned long long>(id.mtimeNs / 100) + 116444736000000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}
