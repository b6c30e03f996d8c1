// docs/ARCHITECTURE.md stays true to the tree: every module folder has its row, and every path
// it names is there. (The host modules' edges are checked against the objects in HostModules.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path ROOT = TARVEL_SOURCE_DIR;

std::string ReadDocument() {
    std::ifstream in(ROOT / "docs" / "ARCHITECTURE.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The words inside `...` outside fenced blocks, split at spaces and commas.
std::vector<std::string> QuotedWords(const std::string& document) {
    std::vector<std::string> words;
    std::istringstream lines(document);
    bool fenced = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
            size_t close = line.find('`', open + 1);
            if (close == std::string::npos) break;
            std::istringstream quoted(line.substr(open + 1, close - open - 1));
            for (std::string word; quoted >> word;) {
                while (!word.empty() && (word.back() == ',' || word.back() == ')')) word.pop_back();
                while (!word.empty() && word.front() == '(') word.erase(0, 1);
                // An option's value is the word: -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake.
                if (word.front() == '-' && word.find('=') != std::string::npos) word.erase(0, word.find('=') + 1);
                if (!word.empty()) words.push_back(word);
            }
            open = close + 1;
        }
    }
    return words;
}

// Where a path the document names may be read from: the root, or the host layer's folders for
// the short forms it uses inside a section about them (`internal/windowing.h`, `x11/`).
const char* const BASES[] = {"", "platform", "platform/host", "platform/host/presenters", "platform/windows",
                             "platform/common", "tools/home"};
const char* const TOP_FOLDERS[] = {"platform", "shared", "Tarvel", "Settings", "devices", "tools",
                                   "tests", "bench", "fuzz", "assets", "cmake", "docs"};
const char* const SOURCE_ENDINGS[] = {".h", ".cpp", ".c", ".md", ".cmake", ".list", ".sh", ".supp", ".icon", ".inc"};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A word that names a file or folder of the project: one under a top folder, or a source file
// with a folder.
bool NamesProjectPath(const std::string& word) {
    if (word.find_first_of("<>*$\\") != std::string::npos || word.find('/') == std::string::npos) return false;
    for (const char* top : TOP_FOLDERS) {
        if (word.rfind(std::string(top) + "/", 0) == 0) return true;
    }
    for (const char* ending : SOURCE_ENDINGS) {
        if (EndsWith(word, ending)) return true;
    }
    return false;
}

bool PathIsThere(const std::string& word) {
    for (const char* top : TOP_FOLDERS) {
        if (word.rfind(std::string(top) + "/", 0) == 0) return fs::exists(ROOT / word);
    }
    for (const char* base : BASES) {
        if (fs::exists(ROOT / base / word)) return true;
    }
    return false;
}

TEST(ArchitectureDocument, TheCheckKnowsAPathFromAWord) {
    struct Case {
        const char* word;
        bool path;
    };
    const Case cases[] = {
        {"platform/host/internal/windowing.h", true}, {"internal/windowing.h", true}, {"tools/device/", true},
        {"x11/", false},  // a short folder name is read as a word
        {"tarvel_layer", false}, {"HostSetPresenter", false}, {"lib/tarvel/", false},
        {"$XDG_RUNTIME_DIR/tarvel-<hash>/", false}, {"\\Windows\\tarvel-device.lock", false},
    };
    for (const auto& row : cases) EXPECT_EQ(NamesProjectPath(row.word), row.path) << row.word;
    EXPECT_TRUE(PathIsThere("internal/windowing.h"));
    EXPECT_FALSE(PathIsThere("platform/host/windows/"));
    EXPECT_FALSE(PathIsThere("internal/gone.h"));
}

TEST(ArchitectureDocument, EveryPathItNamesIsThere) {
    std::string document = ReadDocument();
    ASSERT_FALSE(document.empty()) << "docs/ARCHITECTURE.md is missing";
    int paths = 0;
    for (const std::string& word : QuotedWords(document)) {
        if (!NamesProjectPath(word)) continue;
        ++paths;
        EXPECT_TRUE(PathIsThere(word)) << "docs/ARCHITECTURE.md names " << word << ", which is not there";
    }
    EXPECT_GT(paths, 20);
}

// A folder added, renamed or dropped takes its row in the document with it.
TEST(ArchitectureDocument, EveryModuleFolderHasItsPlace) {
    std::string document = ReadDocument();
    ASSERT_FALSE(document.empty()) << "docs/ARCHITECTURE.md is missing";
    struct Family {
        const char* folder;
        const char* before;  // how the document names one of its folders
        const char* after;
    };
    const Family families[] = {
        {"platform/host", "| `", "` |"},           // a row of the host modules' table
        {"platform/host/presenters", "`", "/`"},    // a backend's folder
        {"tools", "`tools/", "/`"},
        {"devices", "`devices/", "/`"},
        {"tests", "`tests/", "/`"},
    };
    int folders = 0;
    for (const auto& family : families) {
        for (const auto& entry : fs::directory_iterator(ROOT / family.folder)) {
            if (!entry.is_directory()) continue;
            ++folders;
            std::string name = entry.path().filename().string();
            std::string wanted = family.before + name + family.after;
            EXPECT_NE(document.find(wanted), std::string::npos)
                << "docs/ARCHITECTURE.md has no " << wanted << " for " << family.folder << "/" << name;
        }
    }
    EXPECT_GT(folders, 30);
}

}  // namespace
