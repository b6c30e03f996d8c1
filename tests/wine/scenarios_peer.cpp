// A small program of ours on both builds: windows found and messages sent across processes, the
// command line a program is given, and a script refused for a bad line.
#include <filesystem>
#include <string>

#include "scenario.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Peer(const std::string& root, const std::string& bin) {
    fs::copy_file(bin + "/peer.exe", root + "/Program Files/Tarvel/peer.exe", fs::copy_options::overwrite_existing);
    return {};
}

Scenario Echo(const char* name, std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "-echo");
    return {name, {{.program = "peer.exe", .arguments = arguments}}, {}, {}, Peer};
}

}  // namespace

// The peer writes what it was told to the device's \peer-marker.txt.
std::vector<Scenario> PeerScenarios() {
    return {
        // Found by class, posted a command, sent a question and closed by the other.
        {"APeerFindsPostsSendsAndCloses",
         {{.program = "peer.exe", .arguments = {"-class", "PeerWindow"}, .background = true},
          {.program = "peer.exe", .arguments = {"-find", "PeerWindow"}}},
         {},
         {},
         Peer},
        Echo("ArgumentsWithSpacesAreQuoted", {"-system", "two words"}),
        Echo("AnEmptyArgumentIsKept", {""}),
        Echo("QuotesAndBackslashesAreEscaped", {"say \"hi\"", "dir\\ with\\"}),
        Echo("ArgumentsOutsideAsciiArriveWhole", {"\xc3\xa9t\xc3\xa9"}),
        {"AScriptWithABadLineIsRefused",
         {{.program = "peer.exe", .script = "wait 10\n\njump 3 4\n"}},
         {},
         {},
         Peer},
    };
}
