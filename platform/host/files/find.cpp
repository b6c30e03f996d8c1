// FindFirstFileW / FindNextFileW: the entries of one device folder whose names match a pattern by
// the platform's wildcard rules, without regard to case. The matches are taken when the search
// starts, in name order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "file_object.h"
#include "listing_stats.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"

namespace {

// A match as the search keeps it: its name in the search's pool of names (terminated there).
struct FindResult {
    uint32_t nameAt;
    uint32_t nameLength;
    DWORD attributes;
    uint64_t size;
    FILETIME accessTime;
    FILETIME writeTime;
};

struct HostSearch : HostObject {
    std::u16string names;
    std::vector<FindResult> results;
    size_t next = 0;

    std::u16string_view NameOf(const FindResult& result) const {
        return std::u16string_view(names.data() + result.nameAt, result.nameLength);
    }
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

// A search's pattern, with the common "*" and a plain tail (as "*.lnk") answered by comparing the
// name's end, which is what the matcher would find after trying every start.
struct NamePattern {
    std::u16string text;
    bool wildcard;
    std::u16string upperTail;  // when not empty: the pattern is '*' and this tail, upper-cased

    explicit NamePattern(std::u16string pattern) : text(std::move(pattern)) {
        wildcard = text.find_first_of(u"*?") != std::u16string::npos;
        if (text.size() > 1 && text[0] == '*' && text.find_first_of(u"*?", 1) == std::u16string::npos &&
            text != u"*.") {
            for (size_t i = 1; i < text.size(); ++i) upperTail.push_back(towupper(text[i]));
        }
    }

    bool Matches(const WCHAR* name, size_t length) const {
        if (!wildcard) return _wcsicmp(text.c_str(), name) == 0;
        if (upperTail.empty()) return MatchFrom(text.c_str(), name);
        if (length < upperTail.size()) return false;
        const WCHAR* end = name + (length - upperTail.size());
        for (size_t i = 0; i < upperTail.size(); ++i)
            if (towupper(end[i]) != upperTail[i]) return false;
        return true;
    }
};

// Code-unit order, a prefix first; four units at a time.
bool UnitsBefore(std::u16string_view a, std::u16string_view b) {
    size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= common; i += 4) {
            uint64_t x, y;
            std::memcpy(&x, a.data() + i, sizeof(x));
            std::memcpy(&y, b.data() + i, sizeof(y));
            if (x != y) {
                i += static_cast<size_t>(std::countr_zero(x ^ y)) / 16;
                return a[i] < b[i];
            }
        }
    }
    for (; i < common; ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    return a.size() < b.size();
}

FILETIME FileTimeOf(const struct timespec& time) {
    // 100 ns intervals since 1601-01-01.
    uint64_t ticks = (static_cast<uint64_t>(time.tv_sec) + 11644473600ULL) * 10000000ULL + time.tv_nsec / 100;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

FindResult ResultOf(uint32_t nameAt, uint32_t nameLength, const HostEntryStat& info) {
    FindResult result = {nameAt, nameLength, 0, 0, FileTimeOf(info.accessTime), FileTimeOf(info.writeTime)};
    result.attributes = S_ISDIR(info.mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(info.mode & S_IWUSR)) result.attributes |= FILE_ATTRIBUTE_READONLY;
    if (!S_ISDIR(info.mode)) result.size = static_cast<uint64_t>(info.size);
    return result;
}

// Names in a folder often share their start ("Program 0001.lnk"): the matches are ordered by the
// four units after the start they all share, and by their whole names only where those agree.
void SortByName(HostSearch* search) {
    std::vector<FindResult>& results = search->results;
    std::u16string_view first = search->NameOf(results[0]);
    size_t shared = first.size();
    for (const FindResult& result : results) {
        std::u16string_view name = search->NameOf(result);
        size_t i = 0;
        while (i < shared && i < name.size() && name[i] == first[i]) ++i;
        shared = i;
    }
    struct Keyed {
        uint64_t key;  // the units from `shared` on, the first highest; 0 past the name's end
        uint32_t at;
    };
    std::vector<Keyed> keyed(results.size());
    for (size_t i = 0; i < results.size(); ++i) {
        std::u16string_view name = search->NameOf(results[i]);
        uint64_t key = 0;
        for (size_t unit = shared; unit < shared + 4; ++unit) key = key << 16 | (unit < name.size() ? name[unit] : 0);
        keyed[i] = {key, static_cast<uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end(), [search, &results](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return UnitsBefore(search->NameOf(results[a.at]), search->NameOf(results[b.at]));
    });
    std::vector<FindResult> sorted;
    sorted.reserve(results.size());
    for (const Keyed& k : keyed) sorted.push_back(results[k.at]);
    results.swap(sorted);
}

void FillData(const HostSearch& search, const FindResult& result, WIN32_FIND_DATAW* data) {
    data->dwFileAttributes = result.attributes;
    data->ftCreationTime = result.writeTime;
    data->ftLastAccessTime = result.accessTime;
    data->ftLastWriteTime = result.writeTime;
    data->nFileSizeHigh = static_cast<DWORD>(result.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(result.size);
    data->dwReserved0 = 0;
    data->dwReserved1 = 0;
    // The units after the name are zero, as they were when the whole record was cleared.
    std::u16string_view name = search.NameOf(result);
    std::copy(name.begin(), name.end(), data->cFileName);
    std::fill(data->cFileName + name.size(), std::end(data->cFileName), 0);
    std::fill(std::begin(data->cAlternateFileName), std::end(data->cAlternateFileName), 0);
}

// Appends a directory entry's name to the pool, terminated; its length in units.
size_t AppendName(std::u16string* names, const char* name) {
    size_t start = names->size();
    const char* c = name;
    while (*c != 0 && static_cast<unsigned char>(*c) < 0x80) ++c;
    if (*c == 0) {
        names->append(name, c);  // plain ASCII: one unit a byte
    } else {
        names->append(HostFromUtf8(name));
    }
    size_t length = names->size() - start;
    names->push_back(0);
    return length;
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
    const NamePattern matcher(std::move(namePattern));
    {
        HostListingStats stats(dirfd(dir));
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
            size_t nameAt = search->names.size();
            size_t length = AppendName(&search->names, entry->d_name);
            const WCHAR* name = search->names.c_str() + nameAt;
            // A longer one cannot be given to the program whole.
            bool matches = length < MAX_PATH && matcher.Matches(name, length);
            HostEntryStat info;
            if (!matches || !stats.Stat(entry, &info)) {
                search->names.resize(nameAt);
                continue;
            }
            search->results.push_back(ResultOf(static_cast<uint32_t>(nameAt), static_cast<uint32_t>(length), info));
        }
    }
    closedir(dir);
    if (search->results.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SortByName(search.get());
    FillData(*search, search->results[0], data);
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
    FillData(*search, search->results[search->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    if (HostFindHandleOf<HostSearch>(find) == nullptr || !HostRemoveHandle(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
