#include "hive_text.h"

#include <cstdio>

#include "platform/host/api/registry.h"

// ---- UTF-8 ------------------------------------------------------------------------------------

bool DecodeUtf8(const char* text, size_t cb, std::u16string* out) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    out->clear();
    out->reserve(cb);
    size_t i = 0;
    while (i < cb) {
        unsigned c = s[i];
        unsigned code;
        size_t extra;
        if (c < 0x80) {
            out->push_back(static_cast<char16_t>(c));
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            code = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            code = c & 0x0F;
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            code = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= cb || (s[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return true;
}

bool EncodeUtf8(const std::u16string& text, std::string* out) {
    bool lossless = true;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
            lossless = false;
        }
        if (code < 0x80) {
            out->push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (code >> 6)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (code >> 12)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (code >> 18)));
            out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return lossless;
}

const char16_t* RootName(HKEY root) {
    if (root == HKEY_CURRENT_USER) return u"HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) return u"HKEY_LOCAL_MACHINE";
    return nullptr;
}

// ---- reading ----------------------------------------------------------------------------------
namespace {

bool IsSpace(char16_t c) { return c == ' ' || c == '\t'; }

void SkipSpaces(const std::u16string& s, size_t* i) {
    while (*i < s.size() && IsSpace(s[*i])) ++*i;
}

bool OnlySpacesFrom(const std::u16string& s, size_t i) {
    SkipSpaces(s, &i);
    return i == s.size();
}

std::u16string Trim(const std::u16string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a])) ++a;
    while (b > a && IsSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool EqualsIgnoreCase(const std::u16string& a, const char16_t* b) {
    size_t n = 0;
    while (b[n] != 0) ++n;
    return a.size() == n && FoldName(a) == FoldName(std::u16string(b, n));
}

bool StartsWithIgnoreCase(const std::u16string& s, size_t at, const char* prefix) {
    for (size_t k = 0; prefix[k] != 0; ++k) {
        if (at + k >= s.size()) return false;
        char16_t c = s[at + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
        if (c != static_cast<char16_t>(prefix[k])) return false;
    }
    return true;
}

int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

HKEY RootFromName(const std::u16string& name) {
    if (EqualsIgnoreCase(name, u"HKEY_CURRENT_USER") || EqualsIgnoreCase(name, u"HKCU")) return HKEY_CURRENT_USER;
    if (EqualsIgnoreCase(name, u"HKEY_LOCAL_MACHINE") || EqualsIgnoreCase(name, u"HKLM")) return HKEY_LOCAL_MACHINE;
    return nullptr;
}

// A quoted text starting at s[*i] == '"', with \x standing for x.
bool ReadQuoted(const std::u16string& s, size_t* i, std::u16string* out) {
    ++*i;
    while (*i < s.size()) {
        char16_t c = s[(*i)++];
        if (c == '"') return true;
        if (c == '\\') {
            if (*i >= s.size()) return false;
            c = s[(*i)++];
        }
        out->push_back(c);
    }
    return false;
}

bool ReadHexBytes(const std::u16string& s, size_t i, std::vector<BYTE>* data) {
    while (true) {
        SkipSpaces(s, &i);
        if (i == s.size()) return true;
        int hi = HexDigit(s[i]);
        if (hi < 0) return false;
        int value = hi;
        ++i;
        if (i < s.size() && HexDigit(s[i]) >= 0) value = value * 16 + HexDigit(s[i++]);
        data->push_back(static_cast<BYTE>(value));
        SkipSpaces(s, &i);
        if (i == s.size()) return true;
        if (s[i] != ',') return false;
        ++i;
    }
}

std::vector<BYTE> TextData(const std::u16string& text) {
    std::vector<BYTE> data;
    data.reserve(text.size() * 2 + 2);
    for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// The data after "=": "text", dword:n, hex:.., hex(t):.. or "-".
const char* ReadData(const std::u16string& s, size_t i, RegRecord* record) {
    if (i < s.size() && s[i] == '"') {
        std::u16string text;
        if (!ReadQuoted(s, &i, &text)) return "unterminated text in quotes";
        if (!OnlySpacesFrom(s, i)) return "unexpected characters after the closing quote";
        record->type = REG_SZ;
        record->data = TextData(text);
        return nullptr;
    }
    if (i < s.size() && s[i] == '-' && OnlySpacesFrom(s, i + 1)) {
        record->kind = RegRecord::DELETE_VALUE;
        return nullptr;
    }
    if (StartsWithIgnoreCase(s, i, "dword:")) {
        i += 6;
        unsigned long long value = 0;
        size_t digits = 0;
        while (i < s.size() && HexDigit(s[i]) >= 0) {
            value = value * 16 + static_cast<unsigned>(HexDigit(s[i++]));
            ++digits;
        }
        if (digits == 0 || digits > 8 || !OnlySpacesFrom(s, i)) return "a dword needs 1 to 8 hexadecimal digits";
        record->type = REG_DWORD;
        DWORD v = static_cast<DWORD>(value);
        record->data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                        static_cast<BYTE>(v >> 24)};
        return nullptr;
    }
    if (StartsWithIgnoreCase(s, i, "hex")) {
        i += 3;
        DWORD type = REG_BINARY;
        if (i < s.size() && s[i] == '(') {
            ++i;
            unsigned long long t = 0;
            size_t digits = 0;
            while (i < s.size() && HexDigit(s[i]) >= 0) {
                t = t * 16 + static_cast<unsigned>(HexDigit(s[i++]));
                ++digits;
            }
            if (digits == 0 || digits > 8 || i >= s.size() || s[i] != ')') return "bad type in hex(...)";
            ++i;
            type = static_cast<DWORD>(t);
        }
        if (i >= s.size() || s[i] != ':') return "expected ':' after hex";
        record->type = type;
        if (!ReadHexBytes(s, i + 1, &record->data)) return "bad byte list (two hexadecimal digits, commas between)";
        return nullptr;
    }
    return "unknown value data (expected \"text\", dword:, hex: or hex(n):)";
}

}  // namespace

bool ParseRegText(const std::string& bytes, std::vector<RegRecord>* records, std::string* error) {
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        if (bytes.size() % 2 != 0) {
            *error = "a UTF-16 file of an odd number of bytes";
            return false;
        }
        for (size_t i = 2; i < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
    } else {
        size_t skip = (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) ? 3 : 0;
        if (!DecodeUtf8(bytes.data() + skip, bytes.size() - skip, &text)) {
            *error = "the file is neither UTF-8 nor UTF-16 with a byte-order mark";
            return false;
        }
    }

    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }

    auto fail = [&](size_t lineIndex, const char* why) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "line %zu: ", lineIndex + 1);
        *error = std::string(prefix) + why;
        return false;
    };

    size_t n = 0;
    while (n < lines.size() && Trim(lines[n]).empty()) ++n;
    if (n == lines.size() || Trim(lines[n]) != u"" HIVE_HEADER) {
        return fail(n < lines.size() ? n : 0, "the first line must be \"" HIVE_HEADER "\"");
    }

    bool inSection = false;
    HKEY sectionRoot = nullptr;
    std::vector<std::u16string> sectionPath;
    for (++n; n < lines.size(); ++n) {
        size_t first = n;
        std::u16string line = Trim(lines[n]);
        if (line.empty() || line[0] == ';') continue;

        if (line[0] == '[') {
            if (line.back() != ']') return fail(first, "a key line must end with ']'");
            std::u16string path = line.substr(1, line.size() - 2);
            RegRecord record;
            if (!path.empty() && path[0] == '-') {
                record.kind = RegRecord::DELETE_KEY;
                path.erase(0, 1);
            }
            std::vector<std::u16string> parts = SplitKeyPath(path);
            if (parts.empty() || (record.root = RootFromName(parts[0])) == nullptr) {
                return fail(first, "the key must begin with HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE");
            }
            parts.erase(parts.begin());
            record.path = parts;
            sectionRoot = record.root;
            sectionPath = parts;
            inSection = record.kind == RegRecord::KEY;
            records->push_back(std::move(record));
            continue;
        }

        if (!inSection) return fail(first, "a value outside of a key section");
        RegRecord record;
        record.kind = RegRecord::VALUE;
        record.root = sectionRoot;
        record.path = sectionPath;
        size_t i = 0;
        if (line[0] == '@') {
            i = 1;
        } else if (line[0] == '"') {
            if (!ReadQuoted(line, &i, &record.valueName)) return fail(first, "unterminated value name");
            if (record.valueName.empty()) return fail(first, "an empty value name (write @ for the default value)");
        } else {
            return fail(first, "expected [KEY], \"name\"=... or @=...");
        }
        SkipSpaces(line, &i);
        if (i >= line.size() || line[i] != '=') return fail(first, "expected '=' after the value name");
        ++i;
        SkipSpaces(line, &i);
        // Byte lists may go on over several lines, each but the last ending in a backslash.
        if (StartsWithIgnoreCase(line, i, "hex")) {
            while (!line.empty() && line.back() == '\\') {
                line.pop_back();
                if (n + 1 >= lines.size()) return fail(first, "a byte list continues past the end of the file");
                line += Trim(lines[++n]);
            }
        }
        if (const char* why = ReadData(line, i, &record)) return fail(first, why);
        records->push_back(std::move(record));
    }
    return true;
}

bool ApplyRegRecords(const std::vector<RegRecord>& records, HKEY root, HiveKey* tree, bool* changed) {
    for (const RegRecord& record : records) {
        if (record.root != root) return false;
    }
    for (const RegRecord& record : records) {
        switch (record.kind) {
        case RegRecord::KEY: {
            HiveKey* key = tree;
            for (const std::u16string& part : record.path) {
                HiveKey* next = FindSubkey(key, part);
                if (next == nullptr) {
                    next = AddSubkey(key, part);
                    *changed = true;
                }
                key = next;
            }
            break;
        }
        case RegRecord::DELETE_KEY: {
            if (record.path.empty()) break;  // a root itself is never deleted
            std::vector<std::u16string> parent(record.path.begin(), record.path.end() - 1);
            if (HiveKey* key = WalkPath(tree, parent)) {
                if (RemoveSubkey(key, record.path.back())) *changed = true;
            }
            break;
        }
        case RegRecord::VALUE:
            if (HiveKey* key = WalkPath(tree, record.path)) {
                if (PutValue(key, record.valueName, record.type, record.data)) *changed = true;
            }
            break;
        case RegRecord::DELETE_VALUE:
            if (HiveKey* key = WalkPath(tree, record.path)) {
                if (RemoveValue(key, record.valueName)) *changed = true;
            }
            break;
        }
    }
    return true;
}

// ---- writing ----------------------------------------------------------------------------------
namespace {

void AppendEscaped(const std::u16string& text, std::string* out) {
    std::u16string escaped;
    for (char16_t c : text) {
        if (c == '\\' || c == '"') escaped.push_back('\\');
        escaped.push_back(c);
    }
    EncodeUtf8(escaped, out);
}

// REG_SZ data that reads back the same when written as "text": UTF-16 with one terminator at
// its end, nothing that would break the line, and no unpaired surrogate.
bool TextFromData(const std::vector<BYTE>& data, std::u16string* text) {
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    size_t units = data.size() / 2 - 1;
    if (data[units * 2] != 0 || data[units * 2 + 1] != 0) return false;
    for (size_t k = 0; k < units; ++k) {
        char16_t c = static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8));
        if (c == 0 || c == '\r' || c == '\n') return false;
        text->push_back(c);
    }
    std::string probe;
    return EncodeUtf8(*text, &probe);
}

void AppendValue(const HiveValue& value, std::string* out) {
    size_t lineStart = out->size();
    if (value.name.empty()) {
        out->push_back('@');
    } else {
        out->push_back('"');
        AppendEscaped(value.name, out);
        out->push_back('"');
    }
    out->push_back('=');

    std::u16string text;
    if (value.type == REG_SZ && TextFromData(value.data, &text)) {
        out->push_back('"');
        AppendEscaped(text, out);
        out->append("\"\n");
        return;
    }
    char buffer[24];
    if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<DWORD>(value.data[3]) << 24);
        std::snprintf(buffer, sizeof buffer, "dword:%08x\n", static_cast<unsigned>(v));
        out->append(buffer);
        return;
    }
    if (value.type == REG_BINARY) {
        out->append("hex:");
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
        out->append(buffer);
    }
    for (size_t k = 0; k < value.data.size(); ++k) {
        std::snprintf(buffer, sizeof buffer, "%02x", value.data[k]);
        out->append(buffer);
        if (k + 1 < value.data.size()) {
            out->push_back(',');
            if (out->size() - lineStart > 76) {
                out->append("\\\n  ");
                lineStart = out->size() - 2;
            }
        }
    }
    out->push_back('\n');
}

}  // namespace

void FormatRegTree(const std::u16string& keyPath, const HiveKey& key, bool skipEmptyTop, std::string* out) {
    if (!(skipEmptyTop && key.values.empty())) {
        out->append("\n[");
        EncodeUtf8(keyPath, out);
        out->append("]\n");
        for (const HiveValue& value : key.values) AppendValue(value, out);
    }
    for (const auto& entry : key.subkeys) {
        FormatRegTree(keyPath + u"\\" + entry.second->name, *entry.second, false, out);
    }
}
