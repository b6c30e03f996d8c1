// The in-memory form of one hive: keys with case-insensitive names that keep the case they were
// first written with, and values in the order they were added.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/api/types.h"

struct HiveValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct HiveKey {
    std::u16string name;
    std::vector<HiveValue> values;
    std::unordered_map<std::u16string, size_t> valueIndex;  // folded name -> position in values
    std::map<std::u16string, std::unique_ptr<HiveKey>> subkeys;  // by folded name: enumeration order
};

// The platform's limits: keys nest at most 512 levels below a root, and a key's or a value's name
// has at most 255 characters.
const size_t HIVE_MAX_DEPTH = 512;
const size_t HIVE_MAX_NAME = 255;

// A name every hive file holds exactly: within the limit, on one line, no NUL, every surrogate
// paired.
bool IsStorableName(const std::u16string& name);

std::u16string FoldName(const std::u16string& name);

HiveKey* FindSubkey(HiveKey* key, const std::u16string& name);
HiveKey* AddSubkey(HiveKey* key, const std::u16string& name);
bool RemoveSubkey(HiveKey* key, const std::u16string& name);

HiveValue* FindValue(HiveKey* key, const std::u16string& name);
// Adds the value or replaces its type and data (keeping the name's first case). False when it
// already held exactly that.
bool PutValue(HiveKey* key, const std::u16string& name, DWORD type, std::vector<BYTE> data);
bool RemoveValue(HiveKey* key, const std::u16string& name);

// A sub-key path split at its backslashes; empty components are skipped.
std::vector<std::u16string> SplitKeyPath(const std::u16string& path);
// Follows a path of names from key; null when a component is missing.
HiveKey* WalkPath(HiveKey* key, const std::vector<std::u16string>& path);
