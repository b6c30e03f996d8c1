// tarvel-reg VERB ...: the command line, checked before anything is touched.
#include <cstdio>
#include <cstring>

#include "platform/host/internal/utf.h"
#include "reg_tool.h"

namespace {

// Turns the command line into a RegCommand and hands it to the function for its verb. One pass
// fills the fields from the switches and gathers the other words; only then are the number of
// words, the key and the combination of switches checked. A wrong command line ends in Usage with
// exit code 2 before the registry is opened. The functions called at the end count on these
// checks, so a new verb or switch needs its rules here too.
const char USAGE[] =
    "usage: tarvel-reg query KEY [/v NAME | /ve] [/s]\n"
    "       tarvel-reg add KEY [/v NAME | /ve] [/t REG_SZ|REG_EXPAND_SZ|REG_MULTI_SZ|REG_DWORD|REG_BINARY]\n"
    "                  [/d DATA] [/f]\n"
    "       tarvel-reg delete KEY [/v NAME | /ve | /va] /f\n"
    "       tarvel-reg export KEY FILE [/y]\n"
    "       tarvel-reg import FILE\n"
    "KEY is HKCU\\..., HKLM\\..., HKEY_CURRENT_USER\\... or HKEY_LOCAL_MACHINE\\...; the hives are those\n"
    "of the device named by TARVEL_DEVICE. Nothing is asked: add without /f leaves an existing value\n"
    "alone and fails, delete needs /f, export overwrites FILE.\n"
    "       tarvel-reg --help | --version\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "tarvel-reg: %s\n%s", message.c_str(), USAGE);
    return EXIT_USAGE;
}

// --help and --version anywhere a switch may stand; any other "--" word is no option of ours.
// Returns -1 for an argument that is none of these.
int LongOption(const char* arg) {
    if (std::strcmp(arg, "--help") == 0) {
        std::printf("%s", USAGE);
        return EXIT_DONE;
    }
    if (std::strcmp(arg, "--version") == 0) {
        std::printf("tarvel-reg %s\n", TARVEL_VERSION);
        return EXIT_DONE;
    }
    if (std::strncmp(arg, "--", 2) == 0) return Usage("unknown option " + std::string(arg));
    // Negative because EXIT_DONE is 0: callers test for >= 0 to tell an option that was dealt with
    // from an ordinary argument.
    return -1;
}

// The whole name must match, in any letter case, so /V counts as /v but /ve does not. An empty
// argument fails at its first character, before arg + 1 is read.
bool IsSwitch(const char* arg, const char* name) {
    return (arg[0] == '/' || arg[0] == '-') && strcasecmp(arg + 1, name) == 0;
}

}  // namespace

// Hands the code back so that a caller can report and leave in one statement.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "tarvel-reg: %s\n", message.c_str());
    return code;
}

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no verb given");
    if (std::strcmp(argv[1], "/?") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::printf("%s", USAGE);
        return EXIT_DONE;
    }
    if (int code = LongOption(argv[1]); code >= 0) return code;
    RegCommand command;
    command.verb = argv[1];
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes beyond ASCII can have as plain char.
    for (char& c : command.verb) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    bool known = command.verb == "query" || command.verb == "add" || command.verb == "delete" ||
                 command.verb == "export" || command.verb == "import";
    if (!known) return Usage("unknown verb \"" + std::string(argv[1]) + "\"");

    std::vector<const char*> positional;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        // Takes the next word and moves i past it, so that word is not tested as a switch: /d
        // --help stores the text --help. Returns null when nothing follows.
        auto needs = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (int code = LongOption(arg); code >= 0) return code;
        if (IsSwitch(arg, "v")) {
            const char* name = needs();
            if (name == nullptr) return Usage("/v needs a value name");
            // This also refuses a second /v.
            if (command.hasValue) return Usage("give only one of /v and /ve");
            command.hasValue = true;
            command.valueName = HostFromUtf8(name);
        } else if (IsSwitch(arg, "ve")) {
            if (command.hasValue) return Usage("give only one of /v and /ve");
            command.hasValue = true;
            // The default value is the one with the empty name; hasValue tells it from no value
            // given.
            command.valueName.clear();
        } else if (IsSwitch(arg, "va")) {
            command.allValues = true;
        } else if (IsSwitch(arg, "s")) {
            command.recurse = true;
        } else if (IsSwitch(arg, "t")) {
            const char* type = needs();
            if (type == nullptr) return Usage("/t needs a type");
            command.type = type;
            // BuildData compares with upper-case names, so reg_dword has to be raised here to be
            // known.
            for (char& c : command.type) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        } else if (IsSwitch(arg, "d")) {
            const char* data = needs();
            if (data == nullptr) return Usage("/d needs the data");
            command.hasData = true;
            command.data = data;
        } else if (IsSwitch(arg, "f") || IsSwitch(arg, "y")) {
            command.force = true;
        } else if (arg[0] == '/' && arg[1] != 0 && std::strchr(arg + 1, '/') == nullptr && std::strlen(arg) <= 3) {
            // Only a slash with one or two characters and no further slash counts as a mistyped
            // switch, such as /q. Longer words like /tmp or /tmp/a.reg go on as positional
            // arguments, so that absolute file paths work.
            return Usage("unknown switch " + std::string(arg));
        } else {
            positional.push_back(arg);
        }
    }

    size_t wanted = command.verb == "export" ? 2 : 1;
    if (positional.size() != wanted) {
        return Usage(command.verb + (wanted == 2 ? " needs a key and a file" : command.verb == "import" ? " needs a file" : " needs one key"));
    }
    if (command.verb == "import") {
        // Import names its keys inside the file, so root and subKey stay unset for it.
        command.file = positional[0];
    } else {
        command.keyText = positional[0];
        if (!ParseKeyArgument(command.keyText, &command.root, &command.subKey)) {
            return Usage("\"" + command.keyText + "\" does not begin with HKCU, HKLM, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE");
        }
        if (command.verb == "export") command.file = positional[1];
    }

    bool valueSwitches = command.hasValue || command.allValues;
    if ((command.verb == "export" || command.verb == "import") && (valueSwitches || command.hasData)) {
        return Usage(command.verb + " takes no /v, /ve, /va or /d");
    }
    if (command.allValues && command.verb != "delete") return Usage("/va belongs to delete");
    if (command.allValues && command.hasValue) return Usage("give only one of /v, /ve and /va");
    if (command.verb != "add" && (command.hasData || command.type != "REG_SZ")) return Usage("/t and /d belong to add");
    // The force flag is required here and nowhere later: RunDelete removes what it is given.
    if (command.verb == "delete" && !command.force) {
        return Usage("delete asks for nothing: pass /f to confirm");
    }

    if (command.verb == "query") return RunQuery(command);
    if (command.verb == "add") return RunAdd(command);
    if (command.verb == "delete") return RunDelete(command);
    if (command.verb == "export") return RunExport(command);
    // Import is the one verb left, as unknown ones were turned away above.
    return RunImport(command);
}
