/*
 * Answers whether an until step's condition holds by looking at the present windows and the
 * registry. Registry reads go through ReadValue, which splits the step's key into root and subkey
 * and opens it anew on each call, so a poll sees the current state. To watch for a change, the
 * caller first takes the text of ScriptReadValue and later hands it back as `before`; when the
 * step names data, ReadsAs compares the value with that instead.
 */
#include "platform/common/script_condition.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32.h"

namespace {

// The terminator is part of the vector, so its size is the text's length plus one; a failed
// conversion gives an empty text.
std::vector<WCHAR> Wide(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> wide(n > 0 ? n : 1, 0);
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    return wide;
}

// The key's root and the rest of its path; the parser let only the two roots through.
HKEY SplitRoot(const std::string& key, std::string* subKey) {
    size_t slash = key.find('\\');
    *subKey = key.substr(slash + 1);
    std::string root = key.substr(0, slash);
    for (char& c : root) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return root == "HKCU" || root == "HKEY_CURRENT_USER" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

bool ReadValue(const ScriptStep& step, DWORD* type, std::vector<BYTE>* data) {
    std::string subKey;
    HKEY root = SplitRoot(step.regKey, &subKey);
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(subKey).data(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    std::vector<WCHAR> name = Wide(step.name);
    DWORD size = 0;
    // The first query asks only for the size, the second for the bytes. A value that grows in
    // between fails the second and reads as absent.
    bool found = RegQueryValueExW(key, name.data(), nullptr, type, nullptr, &size) == ERROR_SUCCESS;
    if (found) {
        data->assign(size, 0);
        found = RegQueryValueExW(key, name.data(), nullptr, type, data->data(), &size) == ERROR_SUCCESS;
        data->resize(found ? size : 0);
    }
    RegCloseKey(key);
    return found;
}

// The value's data as the script writes it: a REG_DWORD in decimal or 0x hex, a text as it is.
bool ReadsAs(DWORD type, const std::vector<BYTE>& data, const std::string& expected) {
    if (type == REG_DWORD && data.size() == 4) {
        char* end = nullptr;
        unsigned long number = std::strtoul(expected.c_str(), &end, 0);
        DWORD value = 0;
        std::memcpy(&value, data.data(), 4);
        return !expected.empty() && *end == 0 && number == value;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    std::vector<WCHAR> text(data.size() / sizeof(WCHAR) + 1, 0);
    // Only whole units are copied, and the extra zero unit ends data stored without a terminator.
    std::memcpy(text.data(), data.data(), data.size() / sizeof(WCHAR) * sizeof(WCHAR));
    std::vector<WCHAR> want = Wide(expected);
    size_t n = 0;
    while (text[n] != 0) ++n;
    // Wide counts the terminator: "ab" has n = 2 and a want of size 3.
    return n + 1 == want.size() && std::memcmp(text.data(), want.data(), n * sizeof(WCHAR)) == 0;
}

}  // namespace

std::string ScriptReadValue(const ScriptStep& step) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(step, &type, &data)) return {};
    // With the type in front, an existing empty REG_SZ still gives "1:", which differs from the
    // empty text of an absent value.
    std::string seen = std::to_string(type) + ":";
    seen.append(data.begin(), data.end());
    return seen;
}

bool ScriptConditionHolds(const ScriptStep& step, const std::string& before) {
    switch (step.until) {
    case ScriptUntil::Window:
    case ScriptUntil::NoWindow: {
        bool present = FindWindowW(Wide(step.name).data(), nullptr) != nullptr;
        return present == (step.until == ScriptUntil::Window);
    }
    case ScriptUntil::Value: {
        if (!step.hasData) return ScriptReadValue(step) != before;
        DWORD type = 0;
        std::vector<BYTE> data;
        return ReadValue(step, &type, &data) && ReadsAs(type, data, step.data);
    }
    }
    return false;
}
