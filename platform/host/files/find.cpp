// FindFirstFileW / FindNextFileW: the entries of one device folder whose names match a pattern by
// the platform's wildcard rules, without regard to case. The matches are taken when the search
// starts, in name order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file_object.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"

namespace {

struct FindResult {
    std::u16string name;
    WIN32_FIND_DATAW data;
};

struct HostSearch : HostObject {
    std::vector<FindResult> results;
    size_t next = 0;
};

// '*' is any run of characters, '?' one character; as on the platform, a '?' just before a dot
// or at the end may also match nothing, "*.*" matches every name, and a final "." after a '*'
// matches only names without an extension. Each (pattern, name) position is tried once, so that
// a pattern of many stars costs no more than its length times the name's.
struct Matcher {
    const WCHAR* pattern;
    const WCHAR* name;
    size_t nameLength;
    std::vector<uint8_t> tried;  // per position pair: 0 not yet, 1 fails

    bool From(const WCHAR* p, const WCHAR* n) {
        if (tried.empty()) return Step(p, n);
        size_t key = static_cast<size_t>(p - pattern) * (nameLength + 1) + static_cast<size_t>(n - name);
        if (tried[key]) return false;
        bool matched = Step(p, n);
        if (!matched) tried[key] = 1;
        return matched;
    }

    bool Step(const WCHAR* p, const WCHAR* n) {
        for (;;) {
            WCHAR c = *p;
            if (c == 0) return *n == 0;
            if (c == '*') {
                while (*p == '*') ++p;
                if (*p == 0) return true;
                if (p[0] == '.' && p[1] == '*' && p[2] == 0) return true;
                if (p[0] == '.' && p[1] == 0) return wcschr(n, '.') == nullptr;
                for (const WCHAR* rest = n;; ++rest) {
                    if (From(p, rest)) return true;
                    if (*rest == 0) return false;
                }
            }
            if (c == '?') {
                const WCHAR* after = p;
                while (*after == '?') ++after;
                bool optional = *after == 0 || *after == '.';
                if (optional && (*n == 0 || *n == '.') && From(p + 1, n)) return true;
                if (*n == 0) return false;
                ++p, ++n;
                continue;
            }
            if (*n == 0 || towupper(c) != towupper(*n)) return false;
            ++p, ++n;
        }
    }
};

bool MatchFrom(const WCHAR* pattern, const WCHAR* name) {
    size_t nameLength = wcslen(name);
    size_t patternLength = wcslen(pattern);
    // With at most one star nothing is tried twice: no table is needed.
    size_t stars = 0;
    for (const WCHAR* p = pattern; *p != 0; ++p) stars += *p == '*';
    Matcher matcher{pattern, name, nameLength, {}};
    if (stars > 1) matcher.tried.assign((patternLength + 1) * (nameLength + 1), 0);
    return matcher.From(pattern, name);
}

bool HasWildcard(const std::u16string& pattern) { return pattern.find_first_of(u"*?") != std::u16string::npos; }

FILETIME FileTimeOf(const struct timespec& time) {
    // 100 ns intervals since 1601-01-01.
    uint64_t ticks = (static_cast<uint64_t>(time.tv_sec) + 11644473600ULL) * 10000000ULL + time.tv_nsec / 100;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void FillData(const std::u16string& name, const struct stat& info, WIN32_FIND_DATAW* data) {
    *data = {};
    data->dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(info.st_mode & S_IWUSR)) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    data->ftCreationTime = FileTimeOf(info.st_mtim);
    data->ftLastAccessTime = FileTimeOf(info.st_atim);
    data->ftLastWriteTime = FileTimeOf(info.st_mtim);
    if (!S_ISDIR(info.st_mode)) {
        data->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(info.st_size) >> 32);
        data->nFileSizeLow = static_cast<DWORD>(info.st_size);
    }
    std::copy(name.begin(), name.end(), data->cFileName);
    data->cFileName[name.size()] = 0;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string full(pattern);
    size_t split = full.find_last_of(u"\\/");
    std::u16string folder = split == std::u16string::npos ? u"\\" : full.substr(0, split + 1);
    std::u16string namePattern = split == std::u16string::npos ? full : full.substr(split + 1);
    std::string folderPath;
    if (!HostMapDevicePath(folder.c_str(), &folderPath)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = opendir(folderPath.c_str());
    if (dir == nullptr) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : HostErrorOfErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_unique<HostSearch>();
    bool wildcard = HasWildcard(namePattern);
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        std::u16string name = HostFromUtf8(entry->d_name);
        if (name.size() >= MAX_PATH) continue;  // cannot be given to the program whole
        bool matches = wildcard ? MatchFrom(namePattern.c_str(), name.c_str())
                                : _wcsicmp(namePattern.c_str(), name.c_str()) == 0;
        if (!matches) continue;
        struct stat info;
        if (fstatat(dirfd(dir), entry->d_name, &info, 0) != 0 &&
            fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        FindResult result;
        result.name = name;
        FillData(name, info, &result.data);
        search->results.push_back(std::move(result));
    }
    closedir(dir);
    if (search->results.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(search->results.begin(), search->results.end(),
              [](const FindResult& a, const FindResult& b) { return a.name < b.name; });
    *data = search->results[0].data;
    search->next = 1;
    return HostAddHandle(std::move(search));
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    HostSearch* search = HostFindHandleOf<HostSearch>(find);
    if (search == nullptr || data == nullptr) {
        SetLastError(search == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (search->next >= search->results.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search->results[search->next++].data;
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    if (HostFindHandleOf<HostSearch>(find) == nullptr || !HostRemoveHandle(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
