/*
 * Finds, adds and removes keys and values in a hive's in-memory tree, and splits and walks key
 * paths. Lookups go through FoldName, which makes names case-insensitive, while the stored name
 * keeps the spelling it was first given. A key owns its subkeys and lists its values in order of
 * arrival; valueIndex maps a folded name to a position in that list, and PutValue and RemoveValue
 * must keep the two in step.
 */
#include "hive_tree.h"

#include "platform/host/api/kernel.h"
#include "platform/host/internal/utf.h"

// Line breaks are refused because the text format keeps a name on one line. An empty name passes.
bool IsStorableName(const std::u16string& name) {
    if (name.size() > HIVE_MAX_NAME) return false;
    for (char16_t c : name) {
        if (c == 0 || c == '\r' || c == '\n') return false;
    }
    return HostIsWellFormedUtf16(name.data(), name.size());
}

std::u16string FoldName(const std::u16string& name) {
    std::u16string folded(name);
    for (char16_t& c : folded) {
        if (c < 0x80) {
            if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
        } else {
            c = towupper(c);
        }
    }
    return folded;
}

HiveKey* FindSubkey(HiveKey* key, const std::u16string& name) {
    auto it = key->subkeys.find(FoldName(name));
    return it == key->subkeys.end() ? nullptr : it->second.get();
}

// operator[] makes an empty slot for a new name, filled at once; an existing key comes back with
// its old spelling.
HiveKey* AddSubkey(HiveKey* key, const std::u16string& name) {
    std::unique_ptr<HiveKey>& slot = key->subkeys[FoldName(name)];
    if (!slot) {
        slot = std::make_unique<HiveKey>();
        slot->name = name;
    }
    return slot.get();
}

bool RemoveSubkey(HiveKey* key, const std::u16string& name) { return key->subkeys.erase(FoldName(name)) > 0; }

HiveValue* FindValue(HiveKey* key, const std::u16string& name) {
    auto it = key->valueIndex.find(FoldName(name));
    return it == key->valueIndex.end() ? nullptr : &key->values[it->second];
}

bool PutValue(HiveKey* key, const std::u16string& name, DWORD type, std::vector<BYTE> data) {
    std::u16string folded = FoldName(name);
    auto it = key->valueIndex.find(folded);
    if (it != key->valueIndex.end()) {
        HiveValue& value = key->values[it->second];
        if (value.type == type && value.data == data) return false;
        value.type = type;
        value.data = std::move(data);
        return true;
    }
    // The size before push_back is the position the new value will get, so the index entry has to
    // come first.
    key->valueIndex.emplace(std::move(folded), key->values.size());
    key->values.push_back(HiveValue{name, type, std::move(data)});
    return true;
}

bool RemoveValue(HiveKey* key, const std::u16string& name) {
    auto it = key->valueIndex.find(FoldName(name));
    if (it == key->valueIndex.end()) return false;
    key->values.erase(key->values.begin() + static_cast<std::ptrdiff_t>(it->second));
    // erase moves later values down, which makes their stored positions stale: with A, B, C at 0,
    // 1, 2, removing A puts B at 0.
    key->valueIndex.clear();
    for (size_t i = 0; i < key->values.size(); ++i) key->valueIndex.emplace(FoldName(key->values[i].name), i);
    return true;
}

// Empty parts are dropped, so leading, doubled and trailing backslashes do not matter.
std::vector<std::u16string> SplitKeyPath(const std::u16string& path) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// An empty path returns key itself; a missing part gives null.
HiveKey* WalkPath(HiveKey* key, const std::vector<std::u16string>& path) {
    for (const std::u16string& part : path) {
        if (key == nullptr) break;
        key = FindSubkey(key, part);
    }
    return key;
}
