// The registry editor's text format ("Windows Registry Editor Version 5.00"), read and written.
#pragma once
#include <string>
#include <vector>

#include "hive_tree.h"

#define HIVE_HEADER "Windows Registry Editor Version 5.00"

// One line of meaning of a .reg text, in file order.
struct RegRecord {
    enum Kind { KEY, DELETE_KEY, VALUE, DELETE_VALUE } kind = KEY;
    HKEY root = nullptr;
    std::vector<std::u16string> path;  // below the root
    std::u16string valueName;          // empty for the default value ("@")
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Accepts UTF-8 (with or without its byte-order mark) and UTF-16LE with its byte-order mark.
// False with a message naming the line when anything in it cannot be understood.
bool ParseRegText(const std::string& bytes, std::vector<RegRecord>* records, std::string* error);

// Applies the records of one root to a tree; false when a record belongs to another root.
bool ApplyRegRecords(const std::vector<RegRecord>& records, HKEY root, HiveKey* tree, bool* changed);

// The sections of key and everything below it; keyPath is the full path written in the
// brackets ("HKEY_CURRENT_USER\Software"). skipEmptyTop leaves out the top section when it has
// no values (the bare root of a hive).
void FormatRegTree(const std::u16string& keyPath, const HiveKey& key, bool skipEmptyTop, std::string* out);

const char16_t* RootName(HKEY root);  // "HKEY_CURRENT_USER", or null

// UTF-8 <-> UTF-16 for the file. Decoding rejects malformed input; encoding reports whether
// every unit could be written (an unpaired surrogate becomes U+FFFD).
bool DecodeUtf8(const char* text, size_t cb, std::u16string* out);
bool EncodeUtf8(const std::u16string& text, std::string* out);
