// Program code keeps to its boundary: it includes win32.h, the C++ standard library and headers of
// the program folders, and tests nothing with the preprocessor. The build holds the include part
// (the boundary probes); this reads every line of the sources for the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// This list decides both which quoted includes are accepted and which folders the second test
// reads, so a new name widens both. Names match by exact case.
const char* const PROGRAM_FOLDERS[] = {"shared", "Tarvel", "Settings"};

// The C++20 standard library's headers, the C ones by their <cname> names only.
const std::set<std::string> STANDARD_HEADERS = {
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "cassert", "cctype", "cerrno",
    "cfenv", "cfloat", "charconv", "chrono", "cinttypes", "climits", "clocale", "cmath", "codecvt",
    "compare", "complex", "concepts", "condition_variable", "coroutine", "csetjmp", "csignal",
    "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime", "cuchar", "cwchar",
    "cwctype", "deque", "exception", "execution", "filesystem", "format", "forward_list", "fstream",
    "functional", "future", "initializer_list", "iomanip", "ios", "iosfwd", "iostream", "istream",
    "iterator", "latch", "limits", "list", "locale", "map", "memory", "memory_resource", "mutex",
    "new", "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex",
    "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span", "sstream",
    "stack", "stdexcept", "stop_token", "streambuf", "string", "string_view", "syncstream",
    "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo", "unordered_map",
    "unordered_set", "utility", "valarray", "variant", "vector", "version",
};

// A text shorter than the prefix compares unequal rather than failing, since compare stops at the
// end of the text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Why a line of program code crosses the boundary; empty when it does not. `exists` says whether a
// header of the program folders is there.
template <typename Exists>
std::string Crossing(const std::string& line, Exists exists) {
    // Only a # that is the first character after blanks opens a directive, so one further along
    // the line, as in a trailing comment, is passed over.
    size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') return {};
    size_t word = line.find_first_not_of(" \t", hash + 1);
    // A # alone on its line is valid and does nothing.
    if (word == std::string::npos) return {};
    // The word also ends at < or a quote, so #include<vector> without a blank still reads as
    // "include". For a bare #else nothing is found and the count becomes huge, which substr cuts
    // to the end of the line.
    std::string directive = line.substr(word, line.find_first_of(" \t<\"", word) - word);
    // The prefix "if" takes in #if, #ifdef and #ifndef together.
    if (StartsWith(directive, "if") || directive == "elif" || directive == "else" || directive == "endif") {
        return "a preprocessor conditional";
    }
    if (directive != "include") return {};
    size_t open = line.find_first_of("<\"", word);
    // The closing mark must match the opening one. Without an opening mark, as when a macro names
    // the header, close takes the same npos and the line is reported as unreadable.
    size_t close = open == std::string::npos ? open : line.find(line[open] == '<' ? '>' : '"', open + 1);
    if (close == std::string::npos) return "an include it cannot read";
    std::string header = line.substr(open + 1, close - open - 1);
    // The set holds the C headers by their <cname> names, so <cstring> passes while <string.h>
    // counts as a system header.
    if (line[open] == '<') return STANDARD_HEADERS.count(header) ? std::string() : "a system header <" + header + ">";
    // The whole name must match: "platform/win32.h" goes on to the folder check and fails there.
    if (header == "win32.h") return {};
    for (const char* folder : PROGRAM_FOLDERS) {
        // The slash keeps a folder whose name merely begins with "shared" from matching. A path
        // with ".." could climb out of the folder, so "shared/../platform/host/internal/loop.h"
        // matches no folder and ends at the last return.
        if (StartsWith(header, std::string(folder) + "/") && header.find("..") == std::string::npos) {
            return exists(header) ? std::string() : "a header that is not there: " + header;
        }
    }
    return "a header beside the program folders: " + header;
}

TEST(ProgramBoundary, TheCheckTellsEachCrossing) {
    auto exists = [](const std::string& header) { return header == "shared/skin/skin.h"; };
    struct Case {
        const char* line;
        bool crosses;
    };
    const Case cases[] = {
        {"#include \"win32.h\"", false},
        {"#include <cstring>", false},
        {"#  include <vector>  // the list", false},
        {"#include \"shared/skin/skin.h\"", false},
        {"#pragma once", false},
        {"#define LAUNCHER_CLASS_NAME TEXT(\"Tarvel\")", false},
        {"int x = 1;  // #if in a comment is no directive", false},
        {"#include \"platform/win32.h\"", true},
        {"#include \"host/internal/loop.h\"", true},
        {"#include \"platform/host/api/user.h\"", true},
        {"#include \"shared/../platform/host/internal/loop.h\"", true},
        {"#include \"shared/skin/missing.h\"", true},
        {"#include <windows.h>", true},
        {"#include <SDL2/SDL.h>", true},
        {"#include <string.h>", true},
        {"#if defined(_WIN32)", true},
        {"  #ifdef UNICODE", true},
        {"#ifndef X", true},
        {"#elif 1", true},
        {"#else", true},
        {"# endif", true},
        {"#include \"local.h\"", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        // An unexpected reason is printed with the line; when a crossing was missed, that reason
        // is empty.
        EXPECT_EQ(!Crossing(row.line, exists).empty(), row.crosses) << Crossing(row.line, exists);
    }
}

TEST(ProgramBoundary, ProgramCodeIncludesOnlyWin32hTheStandardLibraryAndItsOwnHeaders) {
    const fs::path root = TARVEL_SOURCE_DIR;
    // Headers are looked up from the source root, not from the including file's folder, so a
    // quoted include has to spell out its program folder.
    auto exists = [&](const std::string& header) { return fs::is_regular_file(root / header); };
    int files = 0;
    for (const char* folder : PROGRAM_FOLDERS) {
        // A missing program folder makes the iterator throw, which fails the test rather than
        // skipping the folder.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            std::string extension = entry.path().extension().string();
            // Files with another extension are not read, so a new kind of source file has to be
            // added here to be checked.
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".inc")) continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::string why = Crossing(line, exists);
                // EXPECT rather than ASSERT, so one run reports every crossing with its file and
                // line.
                EXPECT_TRUE(why.empty()) << fs::relative(entry.path(), root).string() << ":" << number << ": " << why;
            }
        }
    }
    // Without this, folders holding no source files would pass unnoticed.
    EXPECT_GT(files, 0) << "no program code found under " << root;
}

}  // namespace
