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
#include <string_view>

#include "hive_text.h"
#include "platform/host/api/registry.h"
#include "platform/host/internal/bounded_read.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "platform/host/internal/write_all.h"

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

// A hive is one file, or for HKEY_LOCAL_MACHINE two: the disk's, and the volatile branch's.
enum HivePart { PART_DISK, PART_VOLATILE, PART_COUNT };

struct PartFile {
    std::string path;  // empty: the hive has no such part
    FileIdentity identity;
    size_t textHash = 0;  // of the text of that version, so that a part that did not change is not written
};

struct Hive {
    HKEY root;
    HiveKey tree;
    bool loaded = false;      // tree matches the files' versions in identity
    bool unreadable = false;  // a file is there that could not be read or kept aside: never overwrite it
    PartFile parts[PART_COUNT];
};

struct HiveFolderState {
    std::string folder;
    std::string runtime;  // XDG_RUNTIME_DIR the volatile path was found with
    std::string volatilePath;
    int lockFd = -1;
    pid_t lockPid = 0;
    Hive hives[HIVE_COUNT] = {{HKEY_CURRENT_USER}, {HKEY_LOCAL_MACHINE}};
};

HiveFolderState state;

const char16_t* const VOLATILE_BRANCH[] = {u"System", u"State"};

size_t HashOf(const std::string& text) { return std::hash<std::string_view>()(text); }

// Tests point TARVEL_DEVICE (and XDG_RUNTIME_DIR) elsewhere between cases; a new folder starts
// from nothing.
void FollowFolder() {
    std::string folder = HostHiveFolder();
    const char* runtimeVariable = std::getenv("XDG_RUNTIME_DIR");
    std::string runtime = runtimeVariable == nullptr ? std::string() : runtimeVariable;
    if (folder == state.folder && runtime == state.runtime) return;
    if (state.lockFd >= 0) close(state.lockFd);
    state.folder = folder;
    state.runtime = runtime;
    // Made at the first save of a status value, not by every process that reads the registry.
    std::string volatileFolder = HostDeviceRuntimeFolder("/dev/shm", false);
    state.volatilePath = volatileFolder.empty() ? std::string() : volatileFolder + "/" HOST_VOLATILE_HIVE_NAME;
    state.lockFd = -1;
    for (Hive& hive : state.hives) {
        hive.tree = HiveKey();
        hive.loaded = false;
        hive.unreadable = false;
        for (PartFile& part : hive.parts) part = PartFile();
        hive.parts[PART_DISK].path = folder + "/" + HostHiveFileName(hive.root);
    }
    state.hives[HIVE_LOCAL_MACHINE].parts[PART_VOLATILE].path = state.volatilePath;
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
    bool held() const { return held_; }
    LONG Take() {
        if (state.lockFd >= 0 && state.lockPid != getpid()) {
            close(state.lockFd);  // a forked child must not share its parent's lock
            state.lockFd = -1;
        }
        if (state.lockFd < 0) {
            if (!MakeFolders(state.folder)) return ErrorOf(errno);
            std::string path = state.folder + "/" HOST_HIVE_LOCK_NAME;
            state.lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
            if (state.lockFd < 0) return ErrorOf(errno);
            state.lockPid = getpid();
        }
        while (flock(state.lockFd, LOCK_EX) != 0) {
            if (errno != EINTR) return ErrorOf(errno);
        }
        held_ = true;
        return ERROR_SUCCESS;
    }
    void Release() {
        if (held_) flock(state.lockFd, LOCK_UN);
        held_ = false;
    }
    ~HiveLock() { Release(); }

private:
    bool held_ = false;
};

// Changes made between HostBeginRegistryBatch and HostEndRegistryBatch: the lock is taken at the
// first change and held to the end, where each hive that changed is saved once.
struct Batch {
    int depth = 0;
    HiveLock lock;
    bool changed[HIVE_COUNT] = {};
};

Batch batch;

// Test hook: a writer that stops for good between the fsync of its new file and the rename, so
// that a test can kill it at the most delicate moment. The named file tells the test it is there.
void PauseBeforeRenameForTests() {
    const char* marker = std::getenv("TARVEL_TEST_HIVE_PAUSE");
    if (marker == nullptr || *marker == 0) return;
    int fd = open(marker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    for (;;) pause();
}

// Temporary file in the same folder, fsync, rename over the file, fsync of the folder.
LONG SaveFile(PartFile* part, const std::string& text) {
    const std::string& path = part->path;
    if (text.size() > HOST_MAX_HIVE_BYTES) return ERROR_CANTWRITE;  // the change is dropped, the file kept
    std::string folder = path.substr(0, path.find_last_of('/'));
    if (path == state.volatilePath && HostDeviceRuntimeFolder("/dev/shm") != folder) return ERROR_CANTWRITE;
    std::string temporary = path + ".tmp";
    unlink(temporary.c_str());  // whatever a killed writer, or anyone, left there
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return ErrorOf(errno);
    struct stat st;
    bool ok = HostWriteAll(fd, text.data(), text.size()) && fstat(fd, &st) == 0;
    if (ok && part->identity.exists && IdentityOf(st).mtimeNs <= part->identity.mtimeNs) {
        long long later = part->identity.mtimeNs + 1;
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
        return ErrorOf(error);
    }
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    part->identity = IdentityOf(st);
    part->textHash = HashOf(text);
    return ERROR_SUCCESS;
}

// Takes HKEY_LOCAL_MACHINE\System\State out of a tree (and System with it when nothing else is
// left there), to be put back by PutBranch.
struct Branch {
    std::unique_ptr<HiveKey> state;
    std::unique_ptr<HiveKey> system;  // set when System went too
    std::u16string systemName;
};

Branch TakeBranch(HiveKey* tree) {
    Branch branch;
    auto system = tree->subkeys.find(FoldName(VOLATILE_BRANCH[0]));
    if (system == tree->subkeys.end()) return branch;
    auto it = system->second->subkeys.find(FoldName(VOLATILE_BRANCH[1]));
    if (it == system->second->subkeys.end()) return branch;
    branch.state = std::move(it->second);
    branch.systemName = system->second->name;
    system->second->subkeys.erase(it);
    if (system->second->subkeys.empty() && system->second->values.empty()) {
        branch.system = std::move(system->second);
        tree->subkeys.erase(system);
    }
    return branch;
}

void PutBranch(HiveKey* tree, Branch* branch) {
    if (!branch->state) return;
    std::u16string systemKey = FoldName(branch->systemName);
    if (branch->system) tree->subkeys[systemKey] = std::move(branch->system);
    HiveKey* system = tree->subkeys[systemKey].get();
    system->subkeys[FoldName(branch->state->name)] = std::move(branch->state);
}

// Writes each part of the hive whose text changed.
LONG SaveHive(HiveId id) {
    Hive& hive = state.hives[id];
    std::string texts[PART_COUNT] = {HIVE_HEADER "\n", HIVE_HEADER "\n"};
    Branch branch;
    if (!hive.parts[PART_VOLATILE].path.empty()) branch = TakeBranch(&hive.tree);
    FormatRegTree(RootName(hive.root), hive.tree, false, &texts[PART_DISK]);
    if (branch.state) {
        HiveKey alone;
        Branch moved{std::move(branch.state), std::make_unique<HiveKey>(), branch.systemName};
        moved.system->name = branch.systemName;
        PutBranch(&alone, &moved);
        FormatRegTree(RootName(hive.root), alone, false, &texts[PART_VOLATILE]);
        branch.state = TakeBranch(&alone).state;
    }
    PutBranch(&hive.tree, &branch);
    for (int p = 0; p < PART_COUNT; ++p) {
        PartFile& part = hive.parts[p];
        bool same = part.identity.exists ? HashOf(texts[p]) == part.textHash : texts[p] == HIVE_HEADER "\n";
        if (part.path.empty() || same) continue;
        LONG status = SaveFile(&part, texts[p]);
        if (status != ERROR_SUCCESS) {
            hive.loaded = false;  // the tree holds a change that is not on disk: read the files again
            return status;
        }
    }
    hive.loaded = true;
    hive.unreadable = false;
    return ERROR_SUCCESS;
}

// Renames a file with bad parts to <name>.bad-<time>, never over an earlier one, and says so.
bool MoveAside(const std::string& path, const RegParseReport& report) {
    char stamp[32];
    time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string target;
    bool moved = false;
    for (int n = 1; n < 1000 && !moved; ++n) {
        target = path + ".bad-" + stamp;
        // Appended piece by piece: gcc 12 warns wrongly (-Wrestrict) of "-" + a temporary string.
        if (n > 1) {
            target += '-';
            target += std::to_string(n);
        }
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
        std::fprintf(stderr, "tarvel: registry hive %s has %zu unreadable part(s) (%s) and cannot be moved aside; "
                     "the rest is read, nothing written\n", path.c_str(), report.badParts, report.firstError.c_str());
        return false;
    }
    std::fprintf(stderr, "tarvel: registry hive %s has %zu unreadable part(s) (%s); kept as %s, the rest read\n",
                 path.c_str(), report.badParts, report.firstError.c_str(), target.c_str());
    return true;
}

// The bytes of a file; false when it is there but cannot be read. A FIFO, device or folder, or a
// file past HOST_MAX_HIVE_BYTES, reads as empty with one bad part (in *refused), so it is kept aside.
bool ReadFileBytes(const std::string& path, std::string* bytes, FileIdentity* identity, RegParseReport* refused) {
    *identity = FileIdentity();
    struct stat st;
    HostFileCheck check = HostReadRegularFile(path, HOST_MAX_HIVE_BYTES, bytes, &st);
    if (check == HostFileCheck::OPENED) *identity = IdentityOf(st);
    if (check != HostFileCheck::NOT_REGULAR && check != HostFileCheck::TOO_LARGE)
        return check == HostFileCheck::OPENED || check == HostFileCheck::MISSING;
    if (stat(path.c_str(), &st) == 0) *identity = IdentityOf(st);
    refused->badParts = 1;
    refused->firstError = check == HostFileCheck::TOO_LARGE ? "larger than 2 MiB" : "not a regular file";
    return true;
}

LONG Unreadable(Hive* hive) {
    hive->tree = HiveKey();
    hive->loaded = false;
    hive->unreadable = true;
    return ERROR_CANTREAD;
}

// Reads the hive's files when they are not the versions the tree was made from. A file with bad
// parts gives what of it parses; it is then kept aside and replaced under the lock.
LONG LoadHive(HiveId id, bool locked) {
    Hive& hive = state.hives[id];
    FileIdentity now[PART_COUNT];
    for (int p = 0; p < PART_COUNT; ++p) {
        if (hive.parts[p].path.empty()) continue;
        struct stat st;
        if (stat(hive.parts[p].path.c_str(), &st) == 0) {
            now[p] = IdentityOf(st);
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return Unreadable(&hive);
        }
    }
    if (hive.loaded && now[PART_DISK] == hive.parts[PART_DISK].identity &&
        now[PART_VOLATILE] == hive.parts[PART_VOLATILE].identity) {
        return ERROR_SUCCESS;
    }

    HiveKey tree;
    RegApply apply{&tree};
    RegParseReport reports[PART_COUNT];
    size_t hashes[PART_COUNT] = {};
    for (int p = 0; p < PART_COUNT; ++p) {
        if (hive.parts[p].path.empty()) continue;
        std::string bytes;
        RegParseReport refused;
        if (!ReadFileBytes(hive.parts[p].path, &bytes, &now[p], &refused)) return Unreadable(&hive);
        hashes[p] = HashOf(bytes);
        // The volatile file, when there is one, holds the branch; before the first, the disk's is kept.
        if (p == PART_VOLATILE && now[p].exists) TakeBranch(&tree);
        apply.key = nullptr;
        if (refused.badParts > 0) {
            reports[p] = refused;
            continue;
        }
        ParseRegText(bytes, hive.root, [&](RegRecord& record) { ApplyRegRecord(&apply, record); }, &reports[p]);
    }
    bool bad = reports[PART_DISK].badParts > 0 || reports[PART_VOLATILE].badParts > 0;
    if (bad && !locked) {
        HiveLock lock;
        LONG status = lock.Take();
        if (status != ERROR_SUCCESS) return Unreadable(&hive);
        return LoadHive(id, true);  // look again under the lock: a writer may have just fixed it
    }
    hive.tree = std::move(tree);
    hive.loaded = true;
    hive.unreadable = false;
    for (int p = 0; p < PART_COUNT; ++p) {
        hive.parts[p].identity = now[p];
        hive.parts[p].textHash = hashes[p];
    }
    if (!bad) return ERROR_SUCCESS;
    for (int p = 0; p < PART_COUNT; ++p) {
        if (reports[p].badParts == 0) continue;
        if (!MoveAside(hive.parts[p].path, reports[p])) {
            hive.unreadable = true;  // read what parses, but never write over a file that is still there
            return ERROR_SUCCESS;
        }
        hive.parts[p].identity = FileIdentity();
        hive.parts[p].textHash = 0;
    }
    return SaveHive(id);
}

}  // namespace

const char* HostHiveFileName(HKEY root) {
    if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER.reg";
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE.reg";
    return nullptr;
}

std::string HostVolatileHivePath() {
    std::lock_guard<std::recursive_mutex> guard(RegistryMutex());
    FollowFolder();
    return state.volatilePath;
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
    HiveLock& held = batch.depth > 0 ? batch.lock : lock;
    LONG status = held.held() ? ERROR_SUCCESS : held.Take();
    if (status != ERROR_SUCCESS) return status;
    // Within a batch the tree holds the changes not saved yet; the file is still the one it was
    // read from, so it is not read again.
    status = LoadHive(id, true);
    if (status != ERROR_SUCCESS) return status;
    if (state.hives[id].unreadable) return ERROR_CANTWRITE;
    bool changed = false;
    status = change(&state.hives[id].tree, &changed);
    if (changed && batch.depth > 0) {
        batch.changed[id] = true;
    } else if (changed) {
        LONG saved = SaveHive(id);
        if (saved != ERROR_SUCCESS) return saved;
    }
    return status;
}

void HostBeginRegistryBatch() {
    RegistryMutex().lock();
    ++batch.depth;
}

LONG HostEndRegistryBatch() {
    LONG status = ERROR_SUCCESS;
    if (batch.depth == 1) {
        for (int id = 0; id < HIVE_COUNT; ++id) {
            if (!batch.changed[id]) continue;
            batch.changed[id] = false;
            LONG saved = SaveHive(static_cast<HiveId>(id));
            if (status == ERROR_SUCCESS) status = saved;
        }
        batch.lock.Release();
    }
    if (batch.depth > 0) {
        --batch.depth;
        RegistryMutex().unlock();
    }
    return status;
}

FILETIME HiveWriteTime(HiveId hive) {
    // 100 ns intervals since 1601.
    unsigned long long t = 0;
    const FileIdentity& id = state.hives[hive].parts[PART_DISK].identity;
    if (id.exists) t = static_cast<unsigned long long>(id.mtimeNs / 100) + 116444736000000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}
