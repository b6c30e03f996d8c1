// The host layer's modules (the folders of platform/host, and platform/common) form a hierarchy:
// read from the object files' symbols, no module uses a symbol of a module that uses its own,
// directly or round a loop. A lower module that must reach up takes a hook at start instead.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ModuleSymbols {
    std::set<std::string> defined;
    std::set<std::string> used;
    std::set<std::string> records;  // writable data: the module's own records
};

// "…/tarvel_platform.dir/./host/windowing/loop.cpp.o" is of "windowing"; common/ is one module.
std::string ModuleOf(const std::string& object) {
    size_t dir = object.rfind(".dir/");
    if (dir == std::string::npos) return "";
    std::string inside = object.substr(dir + 5);
    if (inside.rfind("./", 0) == 0) inside = inside.substr(2);
    if (inside.rfind("common/", 0) == 0) return "common";
    if (inside.rfind("host/", 0) != 0) return "";
    size_t end = inside.find('/', 5);
    return end == std::string::npos ? "" : inside.substr(5, end - 5);
}

// Strong definitions only: weak ones are the inline functions and templates every user emits.
// One nm for all objects; each line is "object: name type [value size]".
void ReadSymbols(const std::vector<std::string>& objects, std::map<std::string, ModuleSymbols>* modules) {
    std::string command = "nm -A -P";
    for (const auto& object : objects) command += " '" + object + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe) << command;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string text = line;
        size_t colon = text.find(": ");
        if (colon == std::string::npos) continue;
        std::string module = ModuleOf(text.substr(0, colon));
        std::istringstream fields(text.substr(colon + 2));
        std::string name, type;
        if (module.empty() || !(fields >> name >> type) || type.size() != 1) continue;
        char t = type[0];
        ModuleSymbols& into = (*modules)[module];
        if (t == 'U') into.used.insert(name);
        else if (std::string("TDBRGSC").find(t) != std::string::npos) into.defined.insert(name);
        if (std::string("DBGSC").find(t) != std::string::npos) into.records.insert(name);
    }
}

std::string Demangled(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : name;
}

// Edges of the module graph: user -> owner, with the symbols that make each.
using Edges = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

Edges ModuleGraph(const std::map<std::string, ModuleSymbols>& modules) {
    std::map<std::string, std::string> owner;
    for (const auto& [module, symbols] : modules) {
        for (const auto& name : symbols.defined) owner[name] = module;
    }
    Edges edges;
    for (const auto& [module, symbols] : modules) {
        for (const auto& name : symbols.used) {
            auto found = owner.find(name);
            if (found != owner.end() && found->second != module) edges[module][found->second].push_back(name);
        }
    }
    return edges;
}

// The strongly connected groups of more than one module (Tarjan's algorithm).
std::vector<std::vector<std::string>> Loops(const std::set<std::string>& nodes, const Edges& edges) {
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::vector<std::string>> loops;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        index[node] = low[node] = next++;
        stack.push_back(node);
        onStack.insert(node);
        if (auto out = edges.find(node); out != edges.end()) {
            for (const auto& [to, symbols] : out->second) {
                if (!index.count(to)) {
                    visit(to);
                    low[node] = std::min(low[node], low[to]);
                } else if (onStack.count(to)) {
                    low[node] = std::min(low[node], index[to]);
                }
            }
        }
        if (low[node] != index[node]) return;
        std::vector<std::string> group;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            group.push_back(member);
        } while (member != node);
        if (group.size() > 1) loops.push_back(group);
    };
    for (const auto& node : nodes) {
        if (!index.count(node)) visit(node);
    }
    return loops;
}

// The symbols of the host library's and the entry's objects, by module.
void ReadHostModules(std::map<std::string, ModuleSymbols>* modules) {
    std::ifstream list(TARVEL_HOST_OBJECTS);
    ASSERT_TRUE(list) << TARVEL_HOST_OBJECTS;
    std::vector<std::string> objects;
    for (std::string object; std::getline(list, object);) {
        if (!ModuleOf(object).empty()) objects.push_back(object);
    }
    ReadSymbols(objects, modules);
    // The real objects: a dozen modules at least, or the list is not what it was.
    ASSERT_GE(modules->size(), 10u);
    ASSERT_TRUE(modules->count("windowing") && modules->count("input") && modules->count("ipc") &&
                modules->count("presenters"));
}

TEST(HostModules, NoTwoModulesUseEachOtherDirectlyOrRoundALoop) {
    std::map<std::string, ModuleSymbols> modules;
    ReadHostModules(&modules);
    if (HasFatalFailure()) return;

    std::set<std::string> nodes;
    for (const auto& [module, symbols] : modules) nodes.insert(module);
    Edges edges = ModuleGraph(modules);
    // Symbols were read: the windowing module draws through gdi.
    ASSERT_TRUE(edges["windowing"].count("gdi"));
    for (const auto& loop : Loops(nodes, edges)) {
        std::set<std::string> members(loop.begin(), loop.end());
        std::ostringstream report;
        for (const auto& from : loop) {
            for (const auto& [to, symbols] : edges[from]) {
                if (!members.count(to)) continue;
                report << "  " << from << " -> " << to << ":";
                for (size_t i = 0; i < symbols.size() && i < 3; ++i) report << " " << Demangled(symbols[i]) << ";";
                if (symbols.size() > 3) report << " (" << symbols.size() << " in all)";
                report << "\n";
            }
        }
        ADD_FAILURE() << "host modules in a loop:\n" << report.str();
    }
}

// The presenters sit above windowing and input and use both; windowing reaches them only through
// the table they set, input not at all, and only the process entry and the test hooks choose one.
TEST(HostModules, ThePresentersAreReachedOnlyThroughTheirTable) {
    std::map<std::string, ModuleSymbols> modules;
    ReadHostModules(&modules);
    if (HasFatalFailure()) return;
    Edges edges = ModuleGraph(modules);
    EXPECT_TRUE(edges["presenters"].count("windowing"));
    EXPECT_TRUE(edges["presenters"].count("input"));
    const std::set<std::string> choosers = {"entry", "testing"};
    for (const auto& [from, to] : edges) {
        auto found = to.find("presenters");
        if (found == to.end() || choosers.count(from)) continue;
        ADD_FAILURE() << from << " uses the presenters: " << Demangled(found->second.front());
    }
}

// The check itself: a loop of three modules is found whole, and what hangs off it is not in it.
TEST(HostModules, ALoopRoundThreeModulesIsFoundWhole) {
    std::map<std::string, ModuleSymbols> modules = {
        {"a", {{"A"}, {"B"}}}, {"b", {{"B"}, {"C"}}}, {"c", {{"C"}, {"A", "D"}}}, {"d", {{"D"}, {}}}};
    std::set<std::string> nodes = {"a", "b", "c", "d"};
    auto loops = Loops(nodes, ModuleGraph(modules));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(std::set<std::string>(loops[0].begin(), loops[0].end()), (std::set<std::string>{"a", "b", "c"}));
}

// The edges as docs/ARCHITECTURE.md's table gives them: rows "| `user`, ... | `owner`, ... |", a
// note in parentheses after the owners left out.
Edges DocumentedEdges(std::istream& document, std::set<std::string>* rows) {
    auto names = [](const std::string& cell) {
        std::vector<std::string> found;
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
            size_t close = cell.find('`', open + 1);
            if (close == std::string::npos) break;
            found.push_back(cell.substr(open + 1, close - open - 1));
            open = close + 1;
        }
        return found;
    };
    Edges edges;
    bool inTable = false;
    for (std::string line; std::getline(document, line);) {
        if (line.rfind("| module | uses |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0) continue;
        if (line.rfind("|", 0) != 0) {
            if (!edges.empty() || !rows->empty()) break;
            continue;
        }
        size_t middle = line.find('|', 1);
        if (middle == std::string::npos) continue;
        for (const std::string& user : names(line.substr(1, middle - 1))) {
            rows->insert(user);
            std::string owners = line.substr(middle + 1);
            for (const std::string& owner : names(owners.substr(0, owners.find('(')))) edges[user][owner];
        }
    }
    return edges;
}

TEST(HostModules, TheArchitectureDocumentShowsEveryEdgeAsItIs) {
    std::map<std::string, ModuleSymbols> modules;
    ReadHostModules(&modules);
    if (HasFatalFailure()) return;
    Edges actual = ModuleGraph(modules);
    std::ifstream document(std::string(TARVEL_SOURCE_DIR) + "/docs/ARCHITECTURE.md");
    ASSERT_TRUE(document) << "docs/ARCHITECTURE.md is missing";
    std::set<std::string> rows;
    Edges documented = DocumentedEdges(document, &rows);
    ASSERT_FALSE(rows.empty()) << "docs/ARCHITECTURE.md has no table \"| module | uses |\"";
    for (const auto& [module, symbols] : modules) {
        EXPECT_TRUE(rows.count(module)) << "docs/ARCHITECTURE.md's table of edges has no row for " << module;
    }
    for (const auto& [from, to] : actual) {
        for (const auto& [owner, symbols] : to) {
            EXPECT_TRUE(documented[from].count(owner))
                << "docs/ARCHITECTURE.md lacks the edge " << from << " -> " << owner << " ("
                << Demangled(symbols.front()) << "): update its table and graph with the change";
        }
    }
    for (const auto& [from, to] : documented) {
        for (const auto& [owner, symbols] : to) {
            EXPECT_TRUE(actual[from].count(owner))
                << "docs/ARCHITECTURE.md shows " << from << " -> " << owner << ", which the code no longer has";
        }
    }
}

// The table's reading: a row of several users, and a row that uses nothing.
TEST(HostModules, TheDocumentsTableIsReadRowByRow) {
    std::istringstream text(
        "Edges:\n\n| module | uses |\n|---|---|\n| `a` | `b`, `c` (a note on `d`) |\n| `b`, `c` | nothing |\n\nAfter.\n"
        "| `d` | `a` |\n");
    std::set<std::string> rows;
    Edges edges = DocumentedEdges(text, &rows);
    EXPECT_EQ(rows, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(edges["a"].size(), 2u);
    EXPECT_TRUE(edges["a"].count("b") && edges["a"].count("c"));
    EXPECT_TRUE(edges["b"].empty() && edges["c"].empty());
    EXPECT_FALSE(edges.count("d"));
}

// A module's records (its writable data) are its own: every other module reaches them by calls.
TEST(HostModules, NoModuleReachesIntoAnothersRecords) {
    std::map<std::string, ModuleSymbols> modules;
    ReadHostModules(&modules);
    if (HasFatalFailure()) return;
    std::map<std::string, std::string> owner;
    for (const auto& [module, symbols] : modules) {
        for (const auto& name : symbols.records) owner[name] = module;
    }
    for (const auto& [module, symbols] : modules) {
        for (const auto& name : symbols.used) {
            auto found = owner.find(name);
            if (found != owner.end() && found->second != module) {
                ADD_FAILURE() << module << " uses " << Demangled(name) << ", a record of " << found->second;
            }
        }
    }
}

}  // namespace
