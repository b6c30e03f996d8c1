// RegOpenKeyExW and the other registry calls. A key handle holds the hive and the path of its key,
// not a pointer into the tree, because the tree is rebuilt whenever another process saves the
// hive; a handle whose key was deleted meanwhile gets ERROR_KEY_DELETED. As on Windows CE, the
// access mask is not checked.
#include <cstring>
#include <unordered_map>

#include "hive_file.h"
#include "hive_text.h"
#include "platform/host/api/registry.h"
#include "platform/host/internal/hive.h"

namespace {

// Serves the registry calls by turning a handle into a hive and a list of key names, then walking
// that list through a tree of the hive on each call. Reads take the tree from CurrentHive. Writes
// go through ModifyHive, whose callback finds its key again in the tree it is given and reports
// through *changed whether it altered anything. Every public call takes RegistryMutex first, which
// also guards the handle table shared here. Export and import use the same two routes, with text
// in place of key handles.
struct OpenKey {
    HiveId hive;
    std::vector<std::u16string> path;
};

std::unordered_map<uintptr_t, OpenKey> openKeys;
// Only moves forward, so the number of a closed handle is not given to a later key: 0x1000,
// 0x1004, 0x1008.
uintptr_t nextKeyHandle = 0x1000;

using Guard = std::lock_guard<std::recursive_mutex>;

// Fills *out with a copy, so callers may extend the path without touching the table. The two roots
// have an empty path and need no table entry.
bool ResolveHandle(HKEY key, OpenKey* out) {
    if (key == HKEY_CURRENT_USER) {
        *out = OpenKey{HIVE_CURRENT_USER, {}};
        return true;
    }
    if (key == HKEY_LOCAL_MACHINE) {
        *out = OpenKey{HIVE_LOCAL_MACHINE, {}};
        return true;
    }
    auto it = openKeys.find(reinterpret_cast<uintptr_t>(key));
    if (it == openKeys.end()) return false;
    *out = it->second;
    return true;
}

HKEY AddHandle(OpenKey key) {
    uintptr_t handle = nextKeyHandle;
    nextKeyHandle += 4;
    openKeys.emplace(handle, std::move(key));
    return reinterpret_cast<HKEY>(handle);
}

// Null reads as the empty name: the unnamed value for a value call, the handle's own key for a
// subkey path.
std::u16string Text(LPCWSTR text) { return text == nullptr ? std::u16string() : std::u16string(text); }

// A new key's path: every name one the hive file holds exactly, and no deeper than the platform's
// limit below its root.
bool PathFits(const std::vector<std::u16string>& base, const std::vector<std::u16string>& parts) {
    // The base path's length is its depth below the root: 510 names plus 2 just fit, plus 3 are
    // refused.
    if (base.size() + parts.size() > HIVE_MAX_DEPTH) return false;
    for (const std::u16string& part : parts) {
        if (!IsStorableName(part)) return false;
    }
    return true;
}

// The key of a handle, or null with ERROR_KEY_DELETED when another process removed it.
HiveKey* KeyOf(const OpenKey& open, HiveKey* tree, LONG* status) {
    HiveKey* key = WalkPath(tree, open.path);
    *status = key == nullptr ? ERROR_KEY_DELETED : ERROR_SUCCESS;
    return key;
}

// The pointer belongs to the current tree, so use it within the call, under the mutex, and don't
// keep it.
HiveKey* FreshKey(const OpenKey& open, LONG* status) {
    HiveKey* tree = CurrentHive(open.hive);
    return KeyOf(open, tree, status);
}

// Copies stored data into a caller's buffer with the usual size protocol.
LONG CopyData(const HiveValue& value, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    // Set before the size checks, so a caller whose buffer is too small still learns the type.
    if (type != nullptr) *type = value.type;
    DWORD size = static_cast<DWORD>(value.data.size());
    // Without a size pointer only the type can be asked for.
    if (cbData == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    if (data == nullptr) {
        *cbData = size;
        return ERROR_SUCCESS;
    }
    // For a 10-byte value and a 4-byte buffer, nothing is copied and *cbData becomes 10; a second
    // call with 10 bytes succeeds.
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (size > 0) std::memcpy(data, value.data.data(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
    Guard guard(RegistryMutex());
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey open;
    if (!ResolveHandle(key, &open)) return ERROR_INVALID_HANDLE;
    std::u16string path = Text(subKey);
    // Has to come before the split, which skips empty components and would take a leading
    // backslash as if it weren't there.
    if (!path.empty() && path[0] == u'\\') return ERROR_BAD_PATHNAME;
    LONG status;
    HiveKey* base = FreshKey(open, &status);
    if (base == nullptr) return status;
    std::vector<std::u16string> parts = SplitKeyPath(path);
    HiveKey* target = WalkPath(base, parts);
    // The handle's own key exists at this point, so a missing name below it is "not found", not
    // "deleted".
    if (target == nullptr) return ERROR_FILE_NOT_FOUND;
    // The new handle's path counts from the root: A\B opened with C\D holds A, B, C, D.
    for (std::u16string& part : parts) open.path.push_back(std::move(part));
    *result = AddHandle(std::move(open));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
    Guard guard(RegistryMutex());
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey open;
    if (!ResolveHandle(key, &open)) return ERROR_INVALID_HANDLE;
    std::u16string path = Text(subKey);
    if (!path.empty() && path[0] == u'\\') return ERROR_BAD_PATHNAME;
    std::vector<std::u16string> parts = SplitKeyPath(path);
    // Checked for the whole path before any key is added, so a bad last name can't leave its
    // parents behind.
    if (!PathFits(open.path, parts)) return ERROR_INVALID_PARAMETER;

    bool created = false;
    LONG status;
    HiveKey* base = FreshKey(open, &status);
    if (base == nullptr) return status;
    // A key that already exists is opened without entering ModifyHive.
    if (WalkPath(base, parts) == nullptr) {
        status = ModifyHive(open.hive, [&](HiveKey* tree, bool* changed) -> LONG {
            LONG keyStatus;
            // base must not be used here: the tree passed in may not be the one it points into, so
            // the key is found again by path.
            HiveKey* at = KeyOf(open, tree, &keyStatus);
            if (at == nullptr) return keyStatus;
            for (const std::u16string& part : parts) {
                HiveKey* next = FindSubkey(at, part);
                // Missing levels are added one by one: if only A exists, A\B\C adds B, then C. One
                // new level is enough to report a new key; if all of them have appeared since the
                // check above, the key counts as opened.
                if (next == nullptr) {
                    next = AddSubkey(at, part);
                    created = *changed = true;
                }
                at = next;
            }
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS) return status;
    }
    for (std::u16string& part : parts) open.path.push_back(std::move(part));
    *result = AddHandle(std::move(open));
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    Guard guard(RegistryMutex());
    OpenKey open;
    if (!ResolveHandle(key, &open)) return ERROR_INVALID_HANDLE;
    // Tested before the lookup, so the answer is the same whether or not the value exists.
    if (data != nullptr && cbData == nullptr) return ERROR_INVALID_PARAMETER;
    LONG status;
    HiveKey* at = FreshKey(open, &status);
    if (at == nullptr) return status;
    const HiveValue* value = FindValue(at, Text(valueName));
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    return CopyData(*value, type, data, cbData);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData) {
    Guard guard(RegistryMutex());
    OpenKey open;
    if (!ResolveHandle(key, &open)) return ERROR_INVALID_HANDLE;
    // Null data with a zero count is allowed and stores an empty value.
    if (data == nullptr && cbData > 0) return ERROR_INVALID_PARAMETER;
    std::u16string name = Text(valueName);
    if (!IsStorableName(name)) return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> bytes(data, data + (data == nullptr ? 0 : cbData));
    // Writing exactly what the value already holds leaves *changed false.
    return ModifyHive(open.hive, [&](HiveKey* tree, bool* changed) -> LONG {
        LONG status;
        HiveKey* at = KeyOf(open, tree, &status);
        if (at == nullptr) return status;
        *changed = PutValue(at, name, type, bytes);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    Guard guard(RegistryMutex());
    OpenKey open;
    if (!ResolveHandle(key, &open)) return ERROR_INVALID_HANDLE;
    std::u16string name = Text(valueName);
    LONG status;
    HiveKey* at = FreshKey(open, &status);
    if (at == nullptr) return status;
    // A missing value ends the call here, before ModifyHive. The callback still checks again,
    // because its tree may differ from this one.
    if (FindValue(at, name) == nullptr) return ERROR_FILE_NOT_FOUND;
    return ModifyHive(open.hive, [&](HiveKey* tree, bool* changed) -> LONG {
        LONG keyStatus;
        HiveKey* fresh = KeyOf(open, tree, &keyStatus);
        if (fresh == nullptr) return keyStatus;
        *changed = RemoveValue(fresh, name);
        return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// Only a key without subkeys can go, as on Windows.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    Guard guard(RegistryMutex());
    OpenKey open;
    if (!ResolveHandle(key, &open)) return ERROR_INVALID_HANDLE;
    if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> path = open.path;
    // An empty subKey adds no names, so the handle's own key becomes the one to delete.
    for (std::u16string& part : SplitKeyPath(Text(subKey))) path.push_back(std::move(part));
    // The callback takes the last name off the path, so there must be at least one.
    if (path.empty()) return ERROR_ACCESS_DENIED;  // a root
    return ModifyHive(open.hive, [&](HiveKey* tree, bool* changed) -> LONG {
        // Tells a handle whose own key is gone apart from a subkey that isn't there.
        if (WalkPath(tree, open.path) == nullptr) return ERROR_KEY_DELETED;
        // Removal works by name from the parent: for A, B, C the parent is A\B and the name C.
        HiveKey* parent = WalkPath(tree, std::vector<std::u16string>(path.begin(), path.end() - 1));
        HiveKey* target = parent == nullptr ? nullptr : FindSubkey(parent, path.back());
        if (target == nullptr) return ERROR_FILE_NOT_FOUND;
        if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
        *changed = RemoveSubkey(parent, path.back());
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD cchClass, LPFILETIME lastWriteTime) {
    Guard guard(RegistryMutex());
    OpenKey open;
    if (!ResolveHandle(key, &open)) return ERROR_INVALID_HANDLE;
    if (name == nullptr || cchName == nullptr) return ERROR_INVALID_PARAMETER;
    LONG status;
    HiveKey* at = FreshKey(open, &status);
    if (at == nullptr) return status;
    // The index is a position in folded-name order at this moment. After deleting the first of A,
    // B, C, index 1 gives C, not B.
    if (index >= at->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = at->subkeys.begin();
    std::advance(it, index);
    const std::u16string& text = it->second->name;
    // The count includes the terminator on the way in but not on the way out: "Temp" needs 5 and
    // reports 4.
    if (*cchName <= text.size()) return ERROR_MORE_DATA;
    std::memcpy(name, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *cchName = static_cast<DWORD>(text.size());
    // Keys here carry no class, so an empty one is reported.
    if (keyClass != nullptr && cchClass != nullptr && *cchClass > 0) keyClass[0] = 0;
    if (cchClass != nullptr) *cchClass = 0;
    // The time is asked for by hive, not by key.
    if (lastWriteTime != nullptr) *lastWriteTime = HiveWriteTime(open.hive);
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD cchValueName, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD cbData) {
    Guard guard(RegistryMutex());
    OpenKey open;
    if (!ResolveHandle(key, &open)) return ERROR_INVALID_HANDLE;
    if (valueName == nullptr || cchValueName == nullptr) return ERROR_INVALID_PARAMETER;
    if (data != nullptr && cbData == nullptr) return ERROR_INVALID_PARAMETER;
    LONG status;
    HiveKey* at = FreshKey(open, &status);
    if (at == nullptr) return status;
    if (index >= at->values.size()) return ERROR_NO_MORE_ITEMS;
    const HiveValue& value = at->values[index];
    if (*cchValueName <= value.name.size()) return ERROR_MORE_DATA;
    // The name's room is checked before this and the name is copied after it, so a short data
    // buffer leaves the caller's name and its count untouched.
    status = CopyData(value, type, data, cbData);
    if (status != ERROR_SUCCESS) return status;
    std::memcpy(valueName, value.name.c_str(), (value.name.size() + 1) * sizeof(WCHAR));
    *cchValueName = static_cast<DWORD>(value.name.size());
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    Guard guard(RegistryMutex());
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    // Closing the same handle twice fails the second time, because its entry is gone.
    return openKeys.erase(reinterpret_cast<uintptr_t>(key)) > 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// ---- export and import for the registry tool ----------------------------------------------------

LONG HostExportRegistry(HKEY root, const WCHAR* subKey, std::string* text) {
    Guard guard(RegistryMutex());
    OpenKey open;
    // Handles from RegOpenKeyExW are refused, so the path below starts at a root.
    if ((root != HKEY_CURRENT_USER && root != HKEY_LOCAL_MACHINE) || !ResolveHandle(root, &open)) {
        return ERROR_INVALID_HANDLE;
    }
    std::vector<std::u16string> parts = SplitKeyPath(Text(subKey));
    LONG status;
    HiveKey* tree = CurrentHive(open.hive, &status);
    if (status != ERROR_SUCCESS) return status;
    HiveKey* key = WalkPath(tree, parts);
    if (key == nullptr) return ERROR_FILE_NOT_FOUND;
    // The path as the keys spell themselves, not as the caller typed it.
    std::u16string path = RootName(root);
    HiveKey* at = tree;
    // WalkPath has already followed these names in this tree, so no step can give null.
    for (const std::u16string& part : parts) {
        at = FindSubkey(at, part);
        path += u"\\" + at->name;
    }
    *text = HIVE_HEADER "\n";
    FormatRegTree(path, *key, true, text);
    return ERROR_SUCCESS;
}

LONG HostImportRegistry(const std::string& bytes, std::string* error) {
    Guard guard(RegistryMutex());
    // Read once to refuse a text with any bad part before anything is applied, then again into
    // each hive it names, under that hive's lock.
    const HKEY roots[HIVE_COUNT] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
    // Indexed like roots and HiveId: 0 for the current user, 1 for the local machine.
    bool named[HIVE_COUNT] = {};
    RegParseReport report;
    ParseRegText(bytes, nullptr, [&](RegRecord& record) { named[record.root == HKEY_LOCAL_MACHINE] = true; }, &report);
    if (report.badParts > 0) {
        *error = report.firstError;
        return ERROR_BADDB;
    }
    // Each hive is changed by its own ModifyHive call; if the second fails, the first keeps its
    // changes.
    for (int hive = 0; hive < HIVE_COUNT; ++hive) {
        if (!named[hive]) continue;
        LONG status = ModifyHive(static_cast<HiveId>(hive), [&](HiveKey* tree, bool* changed) -> LONG {
            RegApply apply{tree};
            RegParseReport again;
            // The same bytes passed the first reading without a bad part, so this second report
            // isn't looked at.
            ParseRegText(bytes, nullptr, [&](RegRecord& record) {
                if (record.root == roots[hive]) ApplyRegRecord(&apply, record);
            }, &again);
            *changed = apply.changed;
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS) {
            *error = "the hive could not be saved";
            return status;
        }
    }
    return ERROR_SUCCESS;
}
