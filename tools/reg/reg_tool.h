// tarvel-reg: the device registry from the shell, with the verbs and switches of the reg command.
#pragma once
#include <string>
#include <vector>

#include "win32.h"

// Exit codes: 0 done, 1 the operation failed (missing key or value, unreadable file...), 2 the
// command line is wrong.
enum { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

struct RegCommand {
    std::string verb;
    HKEY root = nullptr;
    std::u16string subKey;   // below the root, without leading backslash
    std::string keyText;     // the key as typed, for messages
    bool hasValue = false;   // /v or /ve given
    std::u16string valueName;
    bool allValues = false;  // /va
    bool recurse = false;    // /s
    std::string type = "REG_SZ";
    bool hasData = false;
    std::string data;
    bool force = false;      // /f (and /y for export)
    std::string file;
};

// Splits "HKCU\Software\X" into root and sub-key; false for an unknown root.
bool ParseKeyArgument(const std::string& text, HKEY* root, std::u16string* subKey);
std::string KeyDisplayName(HKEY root, const std::u16string& subKey);

int RunQuery(const RegCommand& command);
int RunAdd(const RegCommand& command);
int RunDelete(const RegCommand& command);
int RunExport(const RegCommand& command);
int RunImport(const RegCommand& command);

// Messages in the tool's one style, to stderr.
int Fail(int code, const std::string& message);
