// Any bytes as a hive file: what parses, written back, reads again with nothing left out and
// writes the same text; an export (every key its section) reads back to the same tree too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/host/api/registry.h"
#include "platform/host/registry/hive_text.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The tree of one root after reading text, and whether anything was left out.
size_t ReadTree(const std::string& text, HKEY root, HiveKey* tree) {
    RegApply apply{tree};
    RegParseReport report;
    ParseRegText(text, root, [&](RegRecord& record) { ApplyRegRecord(&apply, record); }, &report);
    return report.badParts;
}

std::string Written(const HiveKey& tree, HKEY root, bool everyKey) {
    std::string text = HIVE_HEADER "\n";
    FormatRegTree(RootName(root), tree, everyKey, &text);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HiveKey first;
        ReadTree(bytes, root, &first);
        for (bool everyKey : {false, true}) {
            std::string text = Written(first, root, everyKey);
            HiveKey second;
            Check(ReadTree(text, root, &second) == 0);
            Check(Written(second, root, false) == Written(first, root, false));
        }
    }
    // An import reads both roots at once.
    RegParseReport report;
    ParseRegText(bytes, nullptr, [](RegRecord&) {}, &report);
    return 0;
}
