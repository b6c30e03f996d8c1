// The registry editor's text format ("Windows Registry Editor Version 5.00"), read and written.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "hive_tree.h"

#define HIVE_HEADER "Windows Registry Editor Version 5.00"

// One line of meaning of a .reg text, in file order. A value record belongs to the key record
// before it, whose path it does not repeat.
struct RegRecord {
    enum Kind { KEY, DELETE_KEY, VALUE, DELETE_VALUE } kind = KEY;
    HKEY root = nullptr;
    std::vector<std::u16string> path;  // key records: below the root
    std::u16string valueName;          // empty for the default value ("@")
    DWORD type = 0;
    std::vector<BYTE> data;
};

// What a text held that could not be read.
struct RegParseReport {
    size_t badParts = 0;     // lines left out, or read with bytes that are not UTF-8
    std::string firstError;  // "line 3: why"
};

// Reads UTF-8 (with or without its byte-order mark) and UTF-16LE with its byte-order mark and
// hands each record that parses to onRecord. A line that cannot be understood is left out, with
// the values of a key that cannot be read; bytes that are not UTF-8 read as U+FFFD. When root is
// given, a key of another root is left out too.
void ParseRegText(const std::string& bytes, HKEY root, const std::function<void(RegRecord& record)>& onRecord,
                  RegParseReport* report);

// Applies records one at a time to a tree, values to the key of the last key record.
struct RegApply {
    HiveKey* tree = nullptr;
    HiveKey* key = nullptr;
    bool changed = false;
};
void ApplyRegRecord(RegApply* apply, RegRecord& record);

// The sections of key and everything below it; keyPath is the full path written in the brackets
// ("HKEY_CURRENT_USER\Software"). With everyKey each key has its section, as the registry editor
// exports them; else only a key with values or without subkeys (the others are implied by their
// subkeys' paths), and key itself only with values, so that a hive's size is linear in what it
// holds.
void FormatRegTree(const std::u16string& keyPath, const HiveKey& key, bool everyKey, std::string* out);

const char16_t* RootName(HKEY root);  // "HKEY_CURRENT_USER", or null
