// The five verbs, through the host layer's registry calls (export and import through its hive text).
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/host/internal/bounded_read.h"
#include "platform/host/internal/hive.h"
#include "platform/host/internal/utf.h"
#include "platform/host/internal/write_all.h"
#include "reg_tool.h"

namespace {

// Reads, changes, deletes, exports and imports registry keys for a parsed RegCommand, turning
// stored bytes into printable text and command-line text into stored bytes. ParseKeyArgument
// yields the root and subkey in the form the Run functions work with. A query enumerates through
// ReadValueAt and SubkeyAt and prints through DataText; an add goes the other way through
// BuildData, which finishes before the registry is touched. Failures leave through Fail with an
// exit code and a message naming the key, value or file. Nothing is kept between calls: the
// command and local handles carry it all.
const char* RootText(HKEY root) { return root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"; }

std::string Utf8(const std::u16string& text) { return HostToUtf8(text.c_str(), text.size()); }

// A key's default value is the one with the empty name, which would otherwise print as a blank
// column.
std::string ValueDisplayName(const std::u16string& name) { return name.empty() ? "(Default)" : Utf8(name); }

// A type without a name here still prints, by its number: type 8 gives REG_TYPE_0x8.
std::string TypeName(DWORD type) {
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "REG_TYPE_0x%x", static_cast<unsigned>(type));
        return text;
    }
    }
}

// Pairs bytes low byte first, so 41 00 becomes u'A'. An odd last byte is dropped; writing the
// bound as i + 1 also keeps empty data from wrapping the unsigned size.
std::u16string UnitsOf(const std::vector<BYTE>& data) {
    std::u16string text;
    for (size_t i = 0; i + 1 < data.size(); i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return text;
}

// The type decides the format only where the size fits it. Anything else falls through to the hex
// dump at the end, so a REG_DWORD holding the three bytes 01 02 03 prints as 010203 rather than
// being read past its end.
std::string DataText(DWORD type, const std::vector<BYTE>& data) {
    char buffer[32];
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.size() % 2 == 0) {
        std::u16string text = UnitsOf(data);
        // Stored strings usually carry their terminator; the text stops at the first NUL, and data
        // without one is taken whole.
        size_t end = text.find(u'\0');
        return Utf8(end == std::u16string::npos ? text : text.substr(0, end));
    }
    if (type == REG_MULTI_SZ && data.size() % 2 == 0) {
        // The zeros at the end are the last string's terminator and the list's own. They go first,
        // so that only separators between strings remain and no empty entries are printed after
        // the last one.
        std::u16string text = UnitsOf(data);
        while (!text.empty() && text.back() == 0) text.pop_back();
        std::string out;
        size_t start = 0;
        while (true) {
            size_t end = text.find(u'\0', start);
            out += Utf8(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
            if (end == std::u16string::npos) break;
            // A backslash and a zero as two visible characters, the same separator BuildData
            // splits at: the strings a and b print as a\0b.
            out += "\\0";
            start = end + 1;
        }
        return out;
    }
    if (type == REG_DWORD && data.size() == 4) {
        // Only the top byte needs the cast: 0x80 or more shifted by 24 would not fit a signed int,
        // while the lower three bytes do. The bytes 10 00 00 00 print as 0x10.
        DWORD v = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24);
        std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(v));
        return buffer;
    }
    if (type == REG_QWORD && data.size() == 8) {
        unsigned long long v = 0;
        // Runs from the most significant byte, the last one stored, down to the first.
        for (int i = 7; i >= 0; --i) v = (v << 8) | data[static_cast<size_t>(i)];
        std::snprintf(buffer, sizeof buffer, "0x%llx", v);
        return buffer;
    }
    std::string out;
    for (BYTE b : data) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        out += buffer;
    }
    return out;
}

// Owns an open key and closes it on every way out of a function, early returns included. Hand it
// on by pointer: a copy would close the same key a second time.
struct KeyHandle {
    HKEY key = nullptr;
    ~KeyHandle() {
        if (key != nullptr) RegCloseKey(key);
    }
};

// Opens but never creates, so a key that is not there comes back as an error for the caller to
// report.
LONG OpenKey(const RegCommand& command, const std::u16string& subKey, KeyHandle* handle) {
    return RegOpenKeyExW(command.root, subKey.c_str(), 0, KEY_READ, &handle->key);
}

std::string ErrorText(LONG status) {
    switch (status) {
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_CANTREAD: return "the hive file cannot be read";
    case ERROR_CANTWRITE: return "the hive file cannot be written";
    case ERROR_KEY_DELETED: return "the key was deleted meanwhile";
    default: return "error " + std::to_string(status);
    }
}

// Reads the value at an index, growing the data buffer as needed. False means the end of the
// values or any other failure; callers stop at either.
bool ReadValueAt(HKEY key, DWORD index, std::u16string* name, DWORD* type, std::vector<BYTE>* data) {
    // Room for the longest value name the registry allows, 16383 characters, and its terminator.
    WCHAR nameBuffer[16384];
    for (DWORD size = 256;;) {
        // Both counts are reset each round, because the call overwrites them with what it found.
        DWORD cchName = 16384;
        DWORD cb = size;
        data->resize(size);
        LONG status = RegEnumValueW(key, index, nameBuffer, &cchName, nullptr, type, data->data(), &cb);
        // A value of 1000 bytes fails with the first 256 and reports 1000, and the second round
        // fits. Retrying only when more is asked for than was given keeps the loop from repeating
        // the same call forever.
        if (status == ERROR_MORE_DATA && cb > size) {
            size = cb;
            continue;
        }
        if (status != ERROR_SUCCESS) return false;
        data->resize(cb);
        *name = std::u16string(nameBuffer, cchName);
        return true;
    }
}

bool SubkeyAt(HKEY key, DWORD index, std::u16string* name) {
    // Key names have at most 255 characters, plus the terminator.
    WCHAR buffer[256];
    DWORD cch = 256;
    if (RegEnumKeyExW(key, index, buffer, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    *name = std::u16string(buffer, cch);
    return true;
}

void PrintValue(const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
    std::printf("    %s    %s    %s\n", ValueDisplayName(name).c_str(), TypeName(type).c_str(),
                DataText(type, data).c_str());
}

// Below a root the subkey is empty, and a leading backslash would make a different path: joining
// nothing and Software gives Software.
std::u16string Join(const std::u16string& a, const std::u16string& b) { return a.empty() ? b : a + u"\\" + b; }

// Prints a key's values, then its subkeys: with recurse each in full by calling itself, otherwise
// only their paths, one level down.
void PrintKey(const RegCommand& command, HKEY key, const std::u16string& subKey) {
    std::printf("\n%s\n", KeyDisplayName(command.root, subKey).c_str());
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
    for (DWORD i = 0; ReadValueAt(key, i, &name, &type, &data); ++i) PrintValue(name, type, data);
    // The names are gathered before any child is opened or printed, so the walk by index is over
    // before the recursion starts and can reuse name.
    std::vector<std::u16string> subkeys;
    for (DWORD i = 0; SubkeyAt(key, i, &name); ++i) subkeys.push_back(name);
    if (command.recurse) {
        for (const std::u16string& child : subkeys) {
            KeyHandle handle;
            std::u16string path = Join(subKey, child);
            // A child that does not open is passed over and the rest of the tree still prints.
            // Each level's handle stays open until its subtree is done.
            if (OpenKey(command, path, &handle) == ERROR_SUCCESS) PrintKey(command, handle.key, path);
        }
        return;
    }
    if (!subkeys.empty()) std::printf("\n");
    for (const std::u16string& child : subkeys) std::printf("%s\n", KeyDisplayName(command.root, Join(subKey, child)).c_str());
}

// Takes the whole text as a number of 32 bits or refuses it, leaving value untouched. The base is
// fixed by the prefix, so 010 is ten, not octal eight.
bool ParseNumber(const std::string& text, DWORD* value) {
    if (text.empty()) return false;
    const char* s = text.c_str();
    int base = 10;
    // A bare 0x is not taken as a prefix; it is then read as decimal and refused for the x left
    // over.
    if (text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    // strtoull would accept a sign and turn -1 into a huge number. The test follows the prefix, so
    // 0x-1 is refused too.
    if (*s == 0 || *s == '-' || *s == '+' || *s == ' ') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s, &end, base);
    // Three refusals: too large for 64 bits, characters left over as in 12ab, and too large for a
    // DWORD as with 4294967296.
    if (errno != 0 || *end != 0 || v > 0xFFFFFFFFULL) return false;
    *value = static_cast<DWORD>(v);
    return true;
}

// The reverse of UnitsOf, with a terminator added even to empty text: A becomes 41 00 00 00.
void PutUnits(const std::u16string& text, std::vector<BYTE>* data) {
    for (char16_t c : text) {
        data->push_back(static_cast<BYTE>(c & 0xFF));
        data->push_back(static_cast<BYTE>(c >> 8));
    }
    data->push_back(0);
    data->push_back(0);
}

// The bytes reg would store for /t and /d; an empty message when they are fine.
std::string BuildData(const RegCommand& command, DWORD* type, std::vector<BYTE>* data) {
    const std::string& t = command.type;
    if (t == "REG_SZ" || t == "REG_EXPAND_SZ") {
        *type = t == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        PutUnits(HostFromUtf8(command.data.c_str(), command.data.size()), data);
    } else if (t == "REG_MULTI_SZ") {
        *type = REG_MULTI_SZ;
        size_t start = 0;
        // Splits at each written \0. The bound includes the end of the text, so that empty data or
        // a separator at the end yields an empty part and is refused instead of ignored.
        while (command.hasData && start <= command.data.size()) {
            size_t end = command.data.find("\\0", start);
            if (end == std::string::npos) end = command.data.size();
            std::string part = command.data.substr(start, end - start);
            // An empty string would be stored as a terminator right after another one, which
            // readers take for the end of the list.
            if (part.empty()) return "REG_MULTI_SZ data may not hold an empty string";
            PutUnits(HostFromUtf8(part.c_str(), part.size()), data);
            // Steps over the separator's two characters; after the last part this lands beyond the
            // end and stops the loop.
            start = end + 2;
        }
        // The list's own terminator: a\0b is stored as 61 00 00 00 62 00 00 00 00 00. Without /d
        // these two bytes are the whole value, an empty list.
        data->push_back(0);
        data->push_back(0);
    } else if (t == "REG_DWORD") {
        *type = REG_DWORD;
        // Without /d the number stored is 0.
        DWORD v = 0;
        if (command.hasData && !ParseNumber(command.data, &v)) {
            return "REG_DWORD data must be a number from 0 to 4294967295, decimal or 0x hexadecimal: \"" +
                   command.data + "\"";
        }
        *data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
    } else if (t == "REG_BINARY") {
        *type = REG_BINARY;
        const std::string& hex = command.data;
        // Checked before the conversion below, where stoi would throw on other characters and a
        // lone last digit would pass as a byte. Empty text is allowed and stores no bytes.
        if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return "REG_BINARY data must be pairs of hexadecimal digits: \"" + hex + "\"";
        }
        for (size_t i = 0; i < hex.size(); i += 2) data->push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    } else {
        return "unknown type \"" + t + "\" (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD or REG_BINARY)";
    }
    return "";
}

}  // namespace

bool ParseKeyArgument(const std::string& text, HKEY* root, std::u16string* subKey) {
    size_t slash = text.find('\\');
    std::string head = text.substr(0, slash);
    if (strcasecmp(head.c_str(), "HKCU") == 0 || strcasecmp(head.c_str(), "HKEY_CURRENT_USER") == 0) {
        *root = HKEY_CURRENT_USER;
    } else if (strcasecmp(head.c_str(), "HKLM") == 0 || strcasecmp(head.c_str(), "HKEY_LOCAL_MACHINE") == 0) {
        *root = HKEY_LOCAL_MACHINE;
    } else {
        return false;
    }
    std::string rest = slash == std::string::npos ? "" : text.substr(slash + 1);
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    *subKey = HostFromUtf8(rest.c_str(), rest.size());
    return true;
}

// Uses the long root name even where the short one was typed. RunDelete also puts this text into
// the registry script it imports, so it must stay a valid key path there.
std::string KeyDisplayName(HKEY root, const std::u16string& subKey) {
    return subKey.empty() ? RootText(root) : std::string(RootText(root)) + "\\" + Utf8(subKey);
}

// Without a value name the whole key is printed; with one, only that value, and recurse plays no
// part.
int RunQuery(const RegCommand& command) {
    KeyHandle handle;
    LONG status = OpenKey(command, command.subKey, &handle);
    std::string keyName = KeyDisplayName(command.root, command.subKey);
    if (status != ERROR_SUCCESS) return Fail(EXIT_FAILED, "key " + keyName + ": " + ErrorText(status));
    if (!command.hasValue) {
        PrintKey(command, handle.key, command.subKey);
        return EXIT_DONE;
    }
    std::vector<BYTE> data;
    DWORD type = 0, cb = 0;
    // Asked without a buffer, the call gives only the type and size; the second one fetches the
    // bytes, and cb then holds how many there are.
    status = RegQueryValueExW(handle.key, command.valueName.c_str(), nullptr, &type, nullptr, &cb);
    if (status == ERROR_SUCCESS) {
        data.resize(cb);
        status = RegQueryValueExW(handle.key, command.valueName.c_str(), nullptr, &type, data.data(), &cb);
        data.resize(cb);
    }
    if (status != ERROR_SUCCESS) {
        return Fail(EXIT_FAILED, "value " + ValueDisplayName(command.valueName) + " in " + keyName + ": " + ErrorText(status));
    }
    std::printf("\n%s\n", keyName.c_str());
    PrintValue(command.valueName, type, data);
    return EXIT_DONE;
}

// Without /f an existing value is left alone: the tool never waits for an answer.
int RunAdd(const RegCommand& command) {
    std::string keyName = KeyDisplayName(command.root, command.subKey);
    if (!command.hasValue && command.hasData) return Fail(EXIT_USAGE, "add with /d needs /v NAME or /ve");
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
    // The data is built before the key is created, so that a bad type or number leaves no new key
    // behind.
    if (command.hasValue) {
        std::string why = BuildData(command, &type, &data);
        if (!why.empty()) return Fail(EXIT_USAGE, why);
    }
    KeyHandle handle;
    DWORD disposition = 0;
    // Opens the key where it exists already, so adding a key twice succeeds.
    LONG status = RegCreateKeyExW(command.root, command.subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &handle.key, &disposition);
    if (status != ERROR_SUCCESS) return Fail(EXIT_FAILED, "key " + keyName + ": " + ErrorText(status));
    if (command.hasValue) {
        if (!command.force &&
            RegQueryValueExW(handle.key, command.valueName.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            return Fail(EXIT_FAILED, "value " + ValueDisplayName(command.valueName) + " already exists in " + keyName +
                                         "; pass /f to overwrite it");
        }
        status = RegSetValueExW(handle.key, command.valueName.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
        if (status != ERROR_SUCCESS) {
            return Fail(EXIT_FAILED, "value " + ValueDisplayName(command.valueName) + " in " + keyName + ": " + ErrorText(status));
        }
    }
    std::printf("The operation completed successfully.\n");
    return EXIT_DONE;
}

int RunDelete(const RegCommand& command) {
    std::string keyName = KeyDisplayName(command.root, command.subKey);
    KeyHandle handle;
    // Opened for each kind of delete, so a missing key is reported before anything is changed.
    LONG status = OpenKey(command, command.subKey, &handle);
    if (status != ERROR_SUCCESS) return Fail(EXIT_FAILED, "key " + keyName + ": " + ErrorText(status));
    if (command.hasValue) {
        status = RegDeleteValueW(handle.key, command.valueName.c_str());
        if (status != ERROR_SUCCESS) {
            return Fail(EXIT_FAILED, "value " + ValueDisplayName(command.valueName) + " in " + keyName + ": " + ErrorText(status));
        }
    } else if (command.allValues) {
        std::u16string name;
        DWORD type;
        std::vector<BYTE> data;
        // Always index 0: each deletion moves the remaining values down, and a rising index would
        // skip some. A failed deletion has to return, or the same value would come up forever.
        while (ReadValueAt(handle.key, 0, &name, &type, &data)) {
            status = RegDeleteValueW(handle.key, name.c_str());
            if (status != ERROR_SUCCESS) return Fail(EXIT_FAILED, "values of " + keyName + ": " + ErrorText(status));
        }
    } else {
        // Tested only here, since deleting values directly under a root is allowed.
        if (command.subKey.empty()) return Fail(EXIT_FAILED, "a root key cannot be deleted");
        // The key and its whole subtree go in one save.
        std::string text = "Windows Registry Editor Version 5.00\n\n[-" + keyName + "]\n";
        std::string why;
        status = HostImportRegistry(text, &why);
        if (status != ERROR_SUCCESS) return Fail(EXIT_FAILED, "key " + keyName + ": " + why);
    }
    std::printf("The operation completed successfully.\n");
    return EXIT_DONE;
}

// Whole or not at all: written beside the file under another name, made durable, then renamed.
int RunExport(const RegCommand& command) {
    std::string keyName = KeyDisplayName(command.root, command.subKey);
    std::string text;
    // The text is complete in memory before any file is touched, so a missing key leaves an
    // existing export as it was.
    LONG status = HostExportRegistry(command.root, command.subKey.c_str(), &text);
    if (status != ERROR_SUCCESS) return Fail(EXIT_FAILED, "key " + keyName + ": " + ErrorText(status));
    // In the same folder as the target, because rename replaces a file in one step only within a
    // file system.
    std::string temporary = command.file + ".tarvel-new";
    // A file left by an interrupted export would make the O_EXCL open below fail.
    unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(EXIT_FAILED, "cannot write " + command.file + ": " + std::strerror(errno));
    // Synced before the rename: otherwise a power loss could leave the final name on a file whose
    // contents never reached the disk.
    bool ok = HostWriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
    // Kept now, because close and unlink may overwrite errno before the message is built.
    int error = errno;
    // A failing close counts as a failed write, but an earlier error is the one reported.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), command.file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        // Only the temporary file goes; whatever stood under the target name is still there.
        unlink(temporary.c_str());
        return Fail(EXIT_FAILED, "cannot write " + command.file + ": " + std::strerror(error));
    }
    std::printf("The operation completed successfully.\n");
    return EXIT_DONE;
}

int RunImport(const RegCommand& command) {
    std::string bytes;
    // The size limit applies before the text is parsed, and anything but a regular file, such as a
    // folder, is refused.
    switch (HostReadRegularFile(command.file, HOST_MAX_HIVE_BYTES, &bytes)) {
        case HostFileCheck::OPENED: break;
        case HostFileCheck::NOT_REGULAR: return Fail(EXIT_FAILED, "cannot read " + command.file + ": not a regular file");
        case HostFileCheck::TOO_LARGE: return Fail(EXIT_FAILED, "cannot read " + command.file + ": larger than a hive may be");
        default: return Fail(EXIT_FAILED, "cannot read " + command.file + ": " + std::strerror(errno));
    }
    std::string why;
    LONG status = HostImportRegistry(bytes, &why);
    // The import explains itself in why, which tells more than the status code would.
    if (status != ERROR_SUCCESS) return Fail(EXIT_FAILED, command.file + ": " + why);
    std::printf("The operation completed successfully.\n");
    return EXIT_DONE;
}
