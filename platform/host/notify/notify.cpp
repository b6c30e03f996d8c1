// RegistryNotifyWindow and its kin. Every save of a hive replaces its file by rename, in this
// process or another, so inotify watches on the hive folder and on the volatile values' folder see
// every change; the loop runs the callback on the window thread, which compares each watched
// value with the one it saw last.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/host/api/kernel.h"
#include "platform/host/api/registry.h"
#include "platform/host/api/user.h"
#include "platform/common/snapi.h"
#include "platform/common/text.h"
#include "platform/host/internal/desktop_follow.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "platform/host/internal/loop.h"
#include "platform/host/internal/start_menu.h"
#include "platform/host/internal/state.h"

namespace {

struct ValueState {
    bool exists = false;
    DWORD type = 0;
    std::vector<BYTE> data;
    bool operator==(const ValueState&) const = default;
};

struct Registration {
    HKEY root;
    std::u16string subKey;
    std::u16string valueName;
    HWND window;
    UINT message;
    DWORD userData;
    bool hasCondition = false;
    REG_COMPARISONTYPE comparison = REG_CT_ANYCHANGE;
    // Applied to the value only, not to the target: with mask 0x0F a value of 0x35 is compared as
    // 5, so a target with bits outside the mask cannot be equal.
    DWORD mask = 0;
    DWORD targetNumber = 0;
    std::u16string targetText;  // copied: the caller's text need not outlive the call
    // The value as of the latest check, stored whether or not it met the condition.
    ValueState last;
};

// Shared by the registering calls and the loop's callback; lock guards the registrations, the
// descriptor and the watches alike.
struct NotifyState {
    std::mutex lock;
    std::unordered_map<uintptr_t, Registration> registrations;
    // Starts above zero, so a handle differs from the null that a failed registration returns, and
    // only counts up, so a closed handle is not given out again.
    uintptr_t nextHandle = 0x7000;
    int inotifyFd = -1;
    int watches[2] = {-1, -1};
    std::string folders[2];  // the hive folder, the volatile file's folder (empty without one)
};

NotifyState state;

// Asks for the size first, then for the data. A missing key, a missing value or a failed second
// query all come back as exists == false with no data.
ValueState ReadValue(HKEY root, const std::u16string& subKey, const std::u16string& valueName) {
    ValueState value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    DWORD cb = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, nullptr, &cb) == ERROR_SUCCESS) {
        value.data.resize(cb);
        LONG status = RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, value.data.data(), &cb);
        value.exists = status == ERROR_SUCCESS;
        // The second query may report fewer bytes than the first, so the buffer is cut to what was
        // really read.
        value.data.resize(value.exists ? cb : 0);
    }
    RegCloseKey(key);
    return value;
}

// Joins low and high bytes up to the first zero and uppercases them, which makes the text
// comparisons ignore case: 61 00 62 00 00 00 gives "AB". An odd last byte is dropped.
std::u16string TextOf(const ValueState& value) {
    std::u16string text;
    for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
        if (c == 0) break;
        text.push_back(towupper(c));
    }
    return text;
}

// Whether the new value is one the registration asked to hear about.
bool MeetsCondition(const Registration& r, const ValueState& value) {
    // Without a comparison even the removal of the value is reported; with one, the next line
    // keeps a removal silent.
    if (!r.hasCondition || r.comparison == REG_CT_ANYCHANGE) return true;
    if (!value.exists) return false;
    if (value.type == REG_DWORD && value.data.size() == 4) {
        // Little-endian bytes: 01 02 00 00 gives 0x0201. The top byte is cast first because
        // shifting it as an int could reach the sign bit.
        DWORD v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<DWORD>(value.data[3]) << 24);
        v &= r.mask;
        DWORD t = r.targetNumber;
        switch (r.comparison) {
        case REG_CT_EQUAL: return v == t;
        case REG_CT_NOT_EQUAL: return v != t;
        case REG_CT_GREATER: return v > t;
        case REG_CT_GREATER_OR_EQUAL: return v >= t;
        case REG_CT_LESS: return v < t;
        case REG_CT_LESS_OR_EQUAL: return v <= t;
        default: return false;
        }
    }
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return false;
    std::u16string text = TextOf(value);
    const std::u16string& t = r.targetText;
    // Both sides are already uppercase, so this orders by code unit regardless of case: "b" comes
    // after "A".
    int order = text.compare(t);
    switch (r.comparison) {
    case REG_CT_EQUAL: return order == 0;
    case REG_CT_NOT_EQUAL: return order != 0;
    case REG_CT_GREATER: return order > 0;
    case REG_CT_GREATER_OR_EQUAL: return order >= 0;
    case REG_CT_LESS: return order < 0;
    case REG_CT_LESS_OR_EQUAL: return order <= 0;
    case REG_CT_CONTAINS: return text.find(t) != std::u16string::npos;
    case REG_CT_STARTS_WITH: return text.compare(0, t.size(), t) == 0;
    // The length test must come first: the sizes are unsigned, and the subtraction would wrap for
    // a text shorter than the target.
    case REG_CT_ENDS_WITH: return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
    default: return false;
    }
}

// Filters out other files in the watched folders, such as the ".tmp" file a save writes before its
// rename, so that one save does not cause needless checks.
bool IsHiveName(const char* name) {
    return std::strcmp(name, HostHiveFileName(HKEY_CURRENT_USER)) == 0 ||
           std::strcmp(name, HostHiveFileName(HKEY_LOCAL_MACHINE)) == 0 ||
           std::strcmp(name, HOST_VOLATILE_HIVE_NAME) == 0;
}

void CheckRegistrations() {
    std::vector<std::pair<HWND, std::pair<UINT, DWORD>>> posts;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        for (auto& entry : state.registrations) {
            Registration& r = entry.second;
            ValueState now = ReadValue(r.root, r.subKey, r.valueName);
            if (now == r.last) continue;
            // Stored before the condition is tested, so the next check starts from this value.
            // With "greater than 5", going from 3 to 7 posts, 7 to 8 posts again, and 8 to 2 only
            // updates last.
            r.last = std::move(now);
            if (MeetsCondition(r, r.last)) posts.push_back({r.window, {r.message, r.userData}});
        }
    }
    for (const auto& post : posts) PostMessageW(post.first, post.second.first, 0, static_cast<LPARAM>(post.second.second));
}

// Drains the non-blocking descriptor until read has nothing more, then runs a single check however
// many events were queued.
void OnHiveFolderEvent(int fd, void*) {
    // Events are read in place through a cast pointer, hence the alignment.
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // After a queue overflow the kernel has dropped events, so a hive change may be among
            // them and the values are checked anyway.
            if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && IsHiveName(event->name))) relevant = true;
            // Events vary in length: len counts the name with its padding and is added to the
            // fixed header to reach the next one.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (relevant) CheckRegistrations();
}

// Makes the parents first: "/a/b" gives "/a", then "/a/b". The search starts at 1 to skip the root
// slash. Results are ignored because existing folders fail here too; a folder that is really
// absent makes inotify_add_watch fail.
void MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
}

// Watches the current hive folders (tests move the device between cases) on the calling thread.
bool WatchHiveFolders() {
    // This takes the registry mutex while the caller holds state.lock, so state.lock comes first
    // in the lock order. Code holding the registry mutex must not wait for state.lock.
    std::string volatilePath = HostVolatileHivePath();
    std::string folders[2] = {HostHiveFolder(), volatilePath.substr(0, volatilePath.find_last_of('/'))};
    if (state.inotifyFd < 0) {
        state.inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (state.inotifyFd < 0) return false;
        state.folders[0].clear();
        state.folders[1].clear();
    }
    for (int i = 0; i < 2; ++i) {
        // A folder that is unchanged and already watched, or still empty, needs nothing; otherwise
        // the old watch is dropped before the new one is added.
        if (folders[i] == state.folders[i] && (state.watches[i] >= 0 || folders[i].empty())) continue;
        if (state.watches[i] >= 0) inotify_rm_watch(state.inotifyFd, state.watches[i]);
        state.watches[i] = -1;
        // Cleared before the attempt, so that if adding the watch fails the next registration
        // tries this folder again.
        state.folders[i].clear();
        if (folders[i].empty()) continue;
        MakeFolders(folders[i]);
        // IN_MOVED_TO catches a save's rename, IN_CLOSE_WRITE an edit made in place, and the other
        // two a hive file that is deleted or moved aside.
        state.watches[i] = inotify_add_watch(state.inotifyFd, folders[i].c_str(),
                                             IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM);
        if (state.watches[i] < 0) return false;
        state.folders[i] = folders[i];
    }
    HostWatchFd(state.inotifyFd, OnHiveFolderEvent, nullptr);
    return true;
}

// The descriptor stays for the next registration and is never closed: closing one that has had
// watches waits for the kernel to retire them (5 to 15 ms, at every program's end, when its status
// strip stops watching). Its watches go now, so that the kernel's own close at exit finds them
// retired; what they queued meanwhile is dropped.
void StopWatching() {
    if (state.inotifyFd < 0) return;
    HostUnwatchFd(state.inotifyFd);
    for (int i = 0; i < 2; ++i) {
        if (state.watches[i] >= 0) inotify_rm_watch(state.inotifyFd, state.watches[i]);
        state.watches[i] = -1;
        state.folders[i].clear();
    }
    alignas(inotify_event) char buffer[4096];
    while (read(state.inotifyFd, buffer, sizeof buffer) > 0) {
    }
}

// Only these two roots are backed by the watched hive files, so a key opened by the caller is
// refused.
bool IsRoot(HKEY root) { return root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE; }

bool CompareNoCase(LPCWSTR a, const char16_t* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (towupper(*a) != towupper(*b)) return false;
    return *a == 0 && *b == 0;
}

std::u16string Text(LPCWSTR text) { return text == nullptr ? std::u16string() : std::u16string(text); }

}  // namespace

// A value that does not exist yet may be watched: its appearance is a change.
HRESULT RegistryNotifyWindow(HKEY root, LPCWSTR subKey, LPCWSTR valueName, HWND window, UINT message,
                             DWORD userData, NOTIFICATIONCONDITION* condition, HREGNOTIFY* notify) {
    if (notify != nullptr) *notify = nullptr;
    if (!IsRoot(root) || window == nullptr || notify == nullptr) return E_INVALIDARG;
    // The host's status values are in the hive before the first of them is watched.
    HostStartStateSources();
    // Who watches the Start menu's changes wants the host's applications followed into it.
    if (root == HKEY_LOCAL_MACHINE && subKey != nullptr && valueName != nullptr &&
        CompareNoCase(subKey, START_MENU_CHANGES_KEY) && CompareNoCase(valueName, START_MENU_CHANGES_VALUE))
        HostFollowDesktopApps();
    Registration r{root, Text(subKey), Text(valueName), window, message, userData};
    if (condition != nullptr) {
        r.hasCondition = true;
        r.comparison = condition->ctComparisonType;
        r.mask = condition->dwMask;
        r.targetNumber = condition->TargetValue.dw;
    }
    r.last = ReadValue(r.root, r.subKey, r.valueName);
    if (r.hasCondition && r.comparison != REG_CT_ANYCHANGE) {
        // The target shares a union: it is a text for the text comparisons and when the value is
        // a text now, else a number, which is never followed as a pointer.
        bool textual = r.comparison >= REG_CT_CONTAINS ||
                       (r.last.exists && (r.last.type == REG_SZ || r.last.type == REG_EXPAND_SZ));
        if (textual) {
            if (condition->TargetValue.psz == nullptr) return E_INVALIDARG;
            ValueState probe;
            probe.exists = true;
            for (const WCHAR* p = condition->TargetValue.psz; *p != 0; ++p) {
                probe.data.push_back(static_cast<BYTE>(*p & 0xFF));
                probe.data.push_back(static_cast<BYTE>(*p >> 8));
            }
            r.targetText = TextOf(probe);
        }
    }

    std::lock_guard<std::mutex> guard(state.lock);
    if (!WatchHiveFolders()) return E_FAIL;
    uintptr_t handle = state.nextHandle;
    state.nextHandle += 4;
    state.registrations.emplace(handle, std::move(r));
    *notify = reinterpret_cast<HREGNOTIFY>(handle);
    return S_OK;
}

HRESULT RegistryCloseNotification(HREGNOTIFY notify) {
    std::lock_guard<std::mutex> guard(state.lock);
    // A null, unknown or already closed handle erases nothing and is reported as invalid.
    if (state.registrations.erase(reinterpret_cast<uintptr_t>(notify)) == 0) return E_INVALIDARG;
    // The last one out closes the inotify descriptor; the next registration opens a new one.
    if (state.registrations.empty()) StopWatching();
    return S_OK;
}

HRESULT RegistryGetDWORD(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD* data) {
    if (data == nullptr) return E_INVALIDARG;
    ValueState value = ReadValue(root, Text(subKey), Text(valueName));
    if (!value.exists) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // Another type or size is an error rather than a conversion, and *data is left untouched.
    if (value.type != REG_DWORD || value.data.size() != 4) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    *data = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<DWORD>(value.data[3]) << 24);
    return S_OK;
}

// A text longer than the buffer is cut to it, terminated, and still succeeds: callers read into
// fixed fields "bounded by their capacity" and want the part that fits.
HRESULT RegistryGetString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, LPWSTR data, UINT cchData) {
    if (data == nullptr || cchData == 0) return E_INVALIDARG;
    ValueState value = ReadValue(root, Text(subKey), Text(valueName));
    if (!value.exists) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    std::u16string text;
    // Not done with TextOf, which would uppercase the text the caller gets back.
    for (size_t i = 0; i + 1 < value.data.size(); i += 2) text.push_back(static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8)));
    CopyTextBounded(data, cchData, text.c_str(), text.size());
    return S_OK;
}
