/*
 * Turns .reg text into records, applies records to a hive tree, and writes a tree back as the same
 * kind of text. ParseRegText pulls lines through NextLine, reads a key line with ReadKeyLine or a
 * value with ReadQuoted and ReadData, and hands the finished record to a callback. ApplyRegRecord
 * keeps the current key in RegApply between calls, so records must reach it in file order.
 * FormatRegTree walks a tree, and AppendValue picks for each value a form that ReadData turns back
 * into the same type and bytes.
 */
#include "hive_text.h"

#include <cstdio>

#include "platform/host/api/registry.h"
#include "platform/host/internal/utf.h"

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

// Comparing lengths before folding is enough because FoldName maps unit to unit and keeps the
// length.
bool EqualsIgnoreCase(const std::u16string& a, const char16_t* b) {
    size_t n = 0;
    while (b[n] != 0) ++n;
    return a.size() == n && FoldName(a) == FoldName(std::u16string(b, n));
}

// Lowers only the text, so prefix must be given in lower case: "HEX(2)" matches "hex", while a
// prefix "HEX" would match nothing.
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
    // Steps over the opening quote; on success *i ends just behind the closing one, so the caller
    // can go on from there.
    ++*i;
    while (*i < s.size()) {
        char16_t c = s[(*i)++];
        if (c == '"') return true;
        // The escaped character is taken as it stands, so \n gives the letter n and not a line
        // break. A backslash as the last character leaves the text unterminated.
        if (c == '\\') {
            if (*i >= s.size()) return false;
            c = s[(*i)++];
        }
        out->push_back(c);
    }
    return false;
}

// Reads from i to the end of the line. An empty list is valid and so is a comma at the end. One
// digit makes a byte too: "a,1f" gives 0A 1F, but "001" fails because its third digit stands where
// a comma must be. On failure data may hold the bytes read so far.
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

// Stores each unit low byte first and adds the two-byte terminator that the quoted form leaves
// out: "AB" becomes 41 00 42 00 00 00. TextFromData is the inverse.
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
        // The digit count guards the range, not the value: a very long run of digits may wrap
        // value, but more than 8 are refused before it is used. "dword:1f" gives 31, stored as 1F
        // 00 00 00.
        if (digits == 0 || digits > 8 || !OnlySpacesFrom(s, i)) return "a dword needs 1 to 8 hexadecimal digits";
        record->type = REG_DWORD;
        DWORD v = static_cast<DWORD>(value);
        record->data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                        static_cast<BYTE>(v >> 24)};
        return nullptr;
    }
    if (StartsWithIgnoreCase(s, i, "hex")) {
        i += 3;
        // Plain hex: means REG_BINARY. A number in parentheses, itself hexadecimal, replaces the
        // type, so hex(10): gives type 16.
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

namespace {

// The lines of a text, decoded one at a time so that no second copy of the whole text is made.
struct LineReader {
    const std::string& bytes;
    size_t at = 0;
    bool utf16 = false;
    size_t number = 0;  // of the line last read, from 1
};

// Returns false only when no bytes are left; an empty line still counts as a line.
bool NextLine(LineReader* reader, std::u16string* line, bool* replaced) {
    const std::string& bytes = reader->bytes;
    if (reader->at >= bytes.size()) return false;
    line->clear();
    ++reader->number;
    if (reader->utf16) {
        size_t i = reader->at;
        // Takes two bytes at a time, low byte first. A break at '\n' leaves i + 1 inside the text,
        // so the test after the loop is true only when a single byte is left over.
        for (; i + 1 < bytes.size(); i += 2) {
            char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (c == '\n') break;
            line->push_back(c);
        }
        if (i + 1 == bytes.size()) {
            line->push_back(u'\xFFFD');  // half a unit at the end
            *replaced = true;
        }
        // May lie beyond the end when no line break was found, which is why the test at the top
        // uses >=.
        reader->at = i + 2;
    } else {
        // The raw bytes can be searched before decoding, since in UTF-8 the byte of '\n' does not
        // occur inside a longer sequence.
        size_t end = bytes.find('\n', reader->at);
        if (end == std::string::npos) end = bytes.size();
        HostDecodeUtf8(bytes.data() + reader->at, end - reader->at, false, line, replaced);
        reader->at = end + 1;
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

// A key line "[ROOT\path]" or "[-ROOT\path]"; null, or why it cannot be read.
const char* ReadKeyLine(const std::u16string& line, RegRecord* record) {
    // Only the last character is looked at, so a key name may itself hold ']'. The caller passes a
    // trimmed line starting with '[', hence back() is valid, and a lone "[" fails here before the
    // substr below.
    if (line.back() != ']') return "a key line must end with ']'";
    std::u16string path = line.substr(1, line.size() - 2);
    if (!path.empty() && path[0] == '-') {
        record->kind = RegRecord::DELETE_KEY;
        path.erase(0, 1);
    }
    std::vector<std::u16string> parts = SplitKeyPath(path);
    // The empty test must come first, as "[]" has no parts[0].
    if (parts.empty() || (record->root = RootFromName(parts[0])) == nullptr) {
        return "the key must begin with HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE";
    }
    // The root now lives in record->root, so path and the depth limit cover only the keys below
    // it.
    parts.erase(parts.begin());
    if (parts.size() > HIVE_MAX_DEPTH) return "a key deeper than 512 levels";
    for (const std::u16string& part : parts) {
        if (!IsStorableName(part)) return "a key name longer than 255 characters, or holding a NUL or half a surrogate pair";
    }
    record->path = std::move(parts);
    return nullptr;
}

}  // namespace

// Problems go to report and do not stop the reading. A null root accepts keys of both roots.
// onRecord gets a record that lives only for one pass of the loop, so it may move the data out but
// must not keep a pointer to it.
void ParseRegText(const std::string& bytes, HKEY root, const std::function<void(RegRecord& record)>& onRecord,
                  RegParseReport* report) {
    LineReader reader{bytes};
    // The byte-order mark alone selects UTF-16; text without one is decoded as UTF-8.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        reader.utf16 = true;
        reader.at = 2;
    } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        reader.at = 3;
    }

    bool headerSeen = false;
    bool inSection = false;  // values may follow
    bool skipping = false;   // the values of a key that was left out go with it, unreported
    HKEY sectionRoot = nullptr;
    std::u16string raw, line, more;
    while (true) {
        bool replaced = false;
        if (!NextLine(&reader, &raw, &replaced)) break;
        // Taken before a continued byte list moves reader.number on, so that an error names the
        // line on which the value starts.
        size_t lineNumber = reader.number;
        bool lineBad = false;
        // Counts a line at most once, whatever else is wrong with it, and keeps the text of the
        // first problem in the whole input.
        auto fail = [&](const char* why) {
            if (lineBad) return;
            lineBad = true;
            if (report->badParts++ == 0) {
                char prefix[32];
                std::snprintf(prefix, sizeof prefix, "line %zu: ", lineNumber);
                report->firstError = std::string(prefix) + why;
            }
        };
        line = Trim(raw);
        if (line.empty() || line[0] == ';') {
            if (replaced) fail("bytes that are not UTF-8 (read as U+FFFD)");
            continue;
        }
        // Blank lines and comments may precede the header. A wrong header is reported, but its
        // line is then still read as a normal one, so a text that starts directly with a key loses
        // nothing.
        if (!headerSeen) {
            headerSeen = true;
            if (line == u"" HIVE_HEADER) {
                if (replaced) fail("bytes that are not UTF-8 (read as U+FFFD)");
                continue;
            }
            fail("the first line must be \"" HIVE_HEADER "\"");
        }

        RegRecord record;
        if (line[0] == '[') {
            const char* why = ReadKeyLine(line, &record);
            if (why == nullptr && root != nullptr && record.root != root) why = "a key of another root";
            if (why != nullptr) {
                fail(why);
                // Without a usable key the values that follow must not reach onRecord, or
                // ApplyRegRecord would put them under the key before.
                inSection = false;
                skipping = true;
                continue;
            }
            if (replaced) fail("bytes that are not UTF-8 (read as U+FFFD)");
            sectionRoot = record.root;
            // A deleted key opens no section, so values that follow it are reported as outside of
            // one.
            inSection = record.kind == RegRecord::KEY;
            skipping = false;
            onRecord(record);
            continue;
        }

        record.kind = RegRecord::VALUE;
        record.root = sectionRoot;
        size_t i = 0;
        const char* why = nullptr;
        if (line[0] == '@') {
            i = 1;
        } else if (line[0] == '"') {
            if (!ReadQuoted(line, &i, &record.valueName)) {
                why = "unterminated value name";
            } else if (record.valueName.empty()) {
                why = "an empty value name (write @ for the default value)";
            } else if (!IsStorableName(record.valueName)) {
                why = "a value name longer than 255 characters, or holding a NUL or half a surrogate pair";
            }
        } else {
            why = "expected [KEY], \"name\"=... or @=...";
        }
        if (why == nullptr) {
            SkipSpaces(line, &i);
            if (i >= line.size() || line[i] != '=') why = "expected '=' after the value name";
        }
        if (why == nullptr) {
            ++i;
            SkipSpaces(line, &i);
            // Byte lists may go on over several lines, each but the last ending in a backslash.
            if (StartsWithIgnoreCase(line, i, "hex")) {
                while (why == nullptr && !line.empty() && line.back() == '\\') {
                    line.pop_back();
                    if (!NextLine(&reader, &more, &replaced)) {
                        why = "a byte list continues past the end of the file";
                    } else {
                        line += Trim(more);
                    }
                }
            }
            if (why == nullptr) why = ReadData(line, i, &record);
        }
        if (why != nullptr) {
            fail(why);
            continue;
        }
        if (!inSection) {
            if (!skipping) fail("a value outside of a key section");
            continue;
        }
        if (replaced) fail("bytes that are not UTF-8 (read as U+FFFD)");
        onRecord(record);
    }
}

// Sets changed only when the record really altered the tree, and leaves it alone otherwise, so it
// adds up over many records. A value's data is moved out, after which the record is spent.
void ApplyRegRecord(RegApply* apply, RegRecord& record) {
    switch (record.kind) {
    case RegRecord::KEY: {
        HiveKey* key = apply->tree;
        // Creates missing levels on the way; an empty path selects the root itself.
        for (const std::u16string& part : record.path) {
            HiveKey* next = FindSubkey(key, part);
            if (next == nullptr) {
                next = AddSubkey(key, part);
                apply->changed = true;
            }
            key = next;
        }
        apply->key = key;
        break;
    }
    case RegRecord::DELETE_KEY: {
        // The current key may be the deleted one or lie below it, and RemoveSubkey frees the whole
        // branch. Clearing the pointer keeps later values from using a freed key.
        apply->key = nullptr;
        if (record.path.empty()) break;  // a root itself is never deleted
        // For the path A, B this looks up A and removes B from it. WalkPath only looks, so
        // deleting below a missing parent creates nothing.
        std::vector<std::u16string> parent(record.path.begin(), record.path.end() - 1);
        if (HiveKey* key = WalkPath(apply->tree, parent)) {
            if (RemoveSubkey(key, record.path.back())) apply->changed = true;
        }
        break;
    }
    case RegRecord::VALUE:
        if (apply->key != nullptr && PutValue(apply->key, record.valueName, record.type, std::move(record.data))) {
            apply->changed = true;
        }
        break;
    case RegRecord::DELETE_VALUE:
        if (apply->key != nullptr && RemoveValue(apply->key, record.valueName)) apply->changed = true;
        break;
    }
}

// ---- writing ----------------------------------------------------------------------------------
namespace {

void AppendEscaped(const std::u16string& text, std::string* out) {
    std::u16string escaped;
    for (char16_t c : text) {
        if (c == '\\' || c == '"') escaped.push_back('\\');
        escaped.push_back(c);
    }
    HostAppendUtf8(escaped.data(), escaped.size(), out);
}

// REG_SZ data that reads back the same when written as "text": UTF-16 with one terminator at
// its end, nothing that would break the line, and no unpaired surrogate.
bool TextFromData(const std::vector<BYTE>& data, std::u16string* text) {
    // units leaves out the terminator: 41 00 00 00 gives 1 and the text "A", 00 00 gives an empty
    // text, and data without a final zero unit is refused. On false *text may hold a partial
    // result that the caller must ignore.
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    size_t units = data.size() / 2 - 1;
    if (data[units * 2] != 0 || data[units * 2 + 1] != 0) return false;
    for (size_t k = 0; k < units; ++k) {
        char16_t c = static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8));
        if (c == 0 || c == '\r' || c == '\n') return false;
        text->push_back(c);
    }
    return HostIsWellFormedUtf16(text->data(), text->size());
}

// A value that fits neither the quoted nor the dword form falls through to a byte list that names
// its type, so unusual data survives: a REG_DWORD of 3 bytes is written as hex(4):.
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
            // Breaks only after a comma, where ParseRegText can join the lines again; its Trim
            // removes the two spaces of indentation. lineStart then points at that indentation, so
            // it counts towards the length of the new line.
            if (out->size() - lineStart > 76) {
                out->append("\\\n  ");
                lineStart = out->size() - 2;
            }
        }
    }
    out->push_back('\n');
}

// path is one buffer shared by the whole recursion: it holds the full path of key on entry and
// must be the same again on return, which the resize after each subkey ensures.
void FormatKey(std::u16string* path, const HiveKey& key, bool everyKey, bool top, std::string* out) {
    // Without everyKey, a key A that holds only an empty subkey B gets no section; the one for A\B
    // is enough, since ApplyRegRecord creates A on the way to B.
    if (everyKey || !key.values.empty() || (!top && key.subkeys.empty())) {
        out->append("\n[");
        HostAppendUtf8(path->data(), path->size(), out);
        out->append("]\n");
        for (const HiveValue& value : key.values) AppendValue(value, out);
    }
    for (const auto& entry : key.subkeys) {
        size_t at = path->size();
        path->push_back(u'\\');
        path->append(entry.second->name);
        FormatKey(path, *entry.second, everyKey, false, out);
        path->resize(at);
    }
}

}  // namespace

// Appends to *out and writes no header, so a caller making a complete text must put HIVE_HEADER
// first.
void FormatRegTree(const std::u16string& keyPath, const HiveKey& key, bool everyKey, std::string* out) {
    std::u16string path = keyPath;
    FormatKey(&path, key, everyKey, true, out);
}
