/*
 * Extracts a target and its arguments from the raw bytes of a shortcut. ParseShortcut decodes the
 * bytes, cuts the text down to its first line, strips the count, the macro colon and an icon
 * suffix, and then splits what is left. The order matters: the suffix must go before the split, or
 * it would end up in the target or the arguments. The exists callback is asked only about unquoted
 * targets.
 */
#include "shortcut.h"

#include <vector>

#include "platform/host/api/kernel.h"
#include "platform/host/internal/utf.h"

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// With MB_ERR_INVALID_CHARS a malformed sequence makes the conversion return 0. Empty input gives
// 0 as well, so Decode tests for it separately.
bool ValidUtf8(const std::string& bytes) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

std::u16string Decode(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // The byte-order marks are checked first because they settle the encoding; without one, text
    // that is valid UTF-8 is taken as such, and only the rest goes through the ANSI code page.
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        std::u16string text;
        // Low byte first: 0x41 0x00 gives "A". An odd last byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(b[i] | (b[i + 1] << 8));
        return text;
    }
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return HostFromUtf8(bytes.data() + 3, bytes.size() - 3);
    if (bytes.empty() || ValidUtf8(bytes)) return HostFromUtf8(bytes.data(), bytes.size());
    int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return {};
    std::u16string text(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

void Trim(std::u16string* text) {
    size_t first = 0;
    while (first < text->size() && IsSpace((*text)[first])) ++first;
    size_t last = text->size();
    while (last > first && (IsSpace((*text)[last - 1]) || (*text)[last - 1] == 0)) --last;
    *text = text->substr(first, last - first);
}

// "?\Windows\app.exe,-101", "?"\x\y.dll",3": a picture location, not part of the command.
bool IsIconSuffix(const std::u16string& suffix) {
    if (suffix.empty()) return true;
    if (suffix[0] == u'\\' || suffix[0] == u'"' || suffix[0] == u'/') return true;
    // The number is sought after the last comma, so commas within the file name do no harm.
    // "app.exe,-101" passes; "app.exe" and "app.exe," do not, and the question mark then stays in
    // the command.
    size_t comma = suffix.rfind(u',');
    if (comma == std::u16string::npos) return false;
    size_t i = comma + 1;
    while (i < suffix.size() && IsSpace(suffix[i])) ++i;
    if (i < suffix.size() && suffix[i] == u'-') ++i;
    if (i == suffix.size()) return false;
    for (; i < suffix.size(); ++i)
        if (suffix[i] < u'0' || suffix[i] > u'9') return false;
    return true;
}

}  // namespace

bool ParseShortcut(const std::string& bytes, const std::function<bool(const std::u16string&)>& exists,
                   ShortcutText* shortcut) {
    std::u16string text = Decode(bytes);
    size_t end = text.find_first_of(u"\r\n", 0);
    if (end != std::u16string::npos) text.resize(end);
    size_t nul = text.find(u'\0');
    if (nul != std::u16string::npos) text.resize(nul);
    Trim(&text);

    // The count before "#", whatever it says.
    size_t i = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    // "27#\a.exe" becomes "\a.exe". Digits without a "#" belong to the name, as in "7zip.exe", and
    // stay.
    if (i < text.size() && text[i] == u'#') text = text.substr(i + 1);
    Trim(&text);
    if (!text.empty() && text[0] == u':') text = text.substr(1);

    // The last "?" outside quotes may start an icon suffix. A quoted target ends at its next quote;
    // the arguments are quoted as a start splits them, so an escaped quote opens or closes nothing.
    size_t k = 0;
    if (!text.empty() && text[0] == u'"') {
        size_t close = text.find(u'"', 1);
        // Starts the scan behind the quoted target, so a question mark or a backslash before its
        // closing quote has no effect.
        k = close == std::u16string::npos ? text.size() : close + 1;
    }
    bool quoted = false;
    size_t question = std::u16string::npos;
    while (k < text.size()) {
        if (text[k] == u'\\') {
            size_t run = 0;
            while (k < text.size() && text[k] == u'\\') ++run, ++k;
            // An odd run escapes the quote after it, which is skipped; after an even run the quote
            // is left for the next round and toggles quoted.
            if (run % 2 == 1 && k < text.size() && text[k] == u'"') ++k;
        } else if (text[k] == u'"') {
            if (quoted && k + 1 < text.size() && text[k + 1] == u'"') {
                k += 2;  // "" inside quotes is a quote
            } else {
                quoted = !quoted;
                ++k;
            }
        } else {
            if (text[k] == u'?' && !quoted) question = k;
            ++k;
        }
    }
    if (question != std::u16string::npos && IsIconSuffix(text.substr(question + 1))) text.resize(question);
    Trim(&text);
    if (text.empty()) return false;

    if (text[0] == u'"') {
        size_t close = text.find(u'"', 1);
        shortcut->target = text.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1);
        shortcut->arguments = close == std::u16string::npos ? u"" : text.substr(close + 1);
    } else {
        // Unquoted: the shortest run of words that names an existing file, else the first word.
        std::vector<size_t> spaces;
        for (size_t k = 0; k < text.size(); ++k)
            if (IsSpace(text[k])) spaces.push_back(k);
        // The end of the text counts as a cut too, so the whole line is tried as a file name last.
        spaces.push_back(text.size());
        size_t cut = spaces[0];
        for (size_t space : spaces) {
            // For "\My App\a.exe -x" the candidates are "\My", then "\My App\a.exe", where the
            // search stops and "-x" is left as the arguments.
            if (exists(text.substr(0, space))) {
                cut = space;
                break;
            }
        }
        shortcut->target = text.substr(0, cut);
        shortcut->arguments = text.substr(cut);
    }
    Trim(&shortcut->target);
    Trim(&shortcut->arguments);
    // A pair of quotes with nothing or only blanks inside gives no target.
    return !shortcut->target.empty();
}
