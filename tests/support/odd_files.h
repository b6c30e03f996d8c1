// Names that are not the small regular files a program expects: what a user with bad luck, or
// another program, may leave where a language file, a skin or a cache should be.
#pragma once
#include <string>
#include <vector>

struct OddFile {
    const char* what;
    // Replaces whatever is at `path` (its folders are made); false when this one cannot be made.
    bool (*make)(const std::string& path);
};

// A FIFO with no writer, a link to /dev/zero, a 1 GB sparse file, a folder.
const std::vector<OddFile>& OddFiles();
// A sparse regular file of `size` zero bytes.
bool MakeSparseFile(const std::string& path, long long size);
