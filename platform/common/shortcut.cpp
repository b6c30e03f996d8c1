/*
 * Converts between the bytes of a shortcut file and its target, arguments, icon and macro mark.
 * ParseShortcut decodes the bytes, keeps the first line, strips the count and the colon, takes an
 * icon suffix off the end and then parts target from arguments. FormatShortcut builds the quoted
 * form and refuses parts that would not read back the same; both rest on ScanQuestionMarks and
 * IsIconSuffix, so a change to the reading rules must hold for the writer too. Desktop entries
 * travel as ordinary targets under their own scheme.
 */
#include "platform/common/shortcut.h"

#include <vector>

namespace {

bool IsSpace(WCHAR c) { return c == TEXT(' ') || c == TEXT('\t'); }

// The first conversion call measures and the second fills. The length is passed in, so no
// terminator is needed or counted. Zero bytes are handled before, since the call fails on a length
// of 0; a failed conversion gives empty text, which ParseShortcut refuses.
ShortcutString FromCodePage(UINT codePage, DWORD flags, const char* bytes, size_t cb) {
    if (cb == 0) return {};
    int length = MultiByteToWideChar(codePage, flags, bytes, static_cast<int>(cb), nullptr, 0);
    if (length <= 0) return {};
    ShortcutString text(static_cast<size_t>(length), TEXT('\0'));
    MultiByteToWideChar(codePage, flags, bytes, static_cast<int>(cb), text.data(), length);
    return text;
}

bool ValidUtf8(const std::string& bytes) {
    return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

// The marks are tried first, then unmarked UTF-8, and the ANSI code page last, because it could
// read UTF-8 bytes as other letters without failing. In UTF-16 a lone last byte is dropped: FF FE
// 41 00 42 gives "A".
ShortcutString Decode(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        ShortcutString text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += static_cast<WCHAR>(b[i] | (b[i + 1] << 8));
        return text;
    }
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return FromCodePage(CP_UTF8, 0, bytes.data() + 3, bytes.size() - 3);
    if (ValidUtf8(bytes)) return FromCodePage(CP_UTF8, 0, bytes.data(), bytes.size());
    return FromCodePage(CP_ACP, 0, bytes.data(), bytes.size());
}

// NULs are trimmed at the end but not at the start. Text of nothing but blanks becomes empty.
void Trim(ShortcutString* text) {
    size_t first = 0;
    while (first < text->size() && IsSpace((*text)[first])) ++first;
    size_t last = text->size();
    while (last > first && (IsSpace((*text)[last - 1]) || (*text)[last - 1] == 0)) --last;
    *text = text->substr(first, last - first);
}

// "?\Windows\app.exe,-101", "?"\x\y.dll",3": a picture location, not part of the command.
bool IsIconSuffix(const ShortcutString& suffix) {
    // A bare "?" at the end counts as a suffix without an icon; FormatShortcut relies on this.
    if (suffix.empty()) return true;
    if (suffix[0] == TEXT('\\') || suffix[0] == TEXT('"') || suffix[0] == TEXT('/')) return true;
    // Other suffixes need a comma followed by a number, as in "app.exe,-101". "?x=1" has no comma
    // and "?a,b" no number, so both stay part of the command.
    size_t comma = suffix.rfind(TEXT(','));
    if (comma == ShortcutString::npos) return false;
    size_t i = comma + 1;
    while (i < suffix.size() && IsSpace(suffix[i])) ++i;
    if (i < suffix.size() && suffix[i] == TEXT('-')) ++i;
    // Nothing after the comma or the minus sign, as in "x,-", is no number.
    if (i == suffix.size()) return false;
    for (; i < suffix.size(); ++i)
        if (suffix[i] < TEXT('0') || suffix[i] > TEXT('9')) return false;
    return true;
}

// Where an icon suffix may start: the last "?" outside quotes. A scan starts outside quotes, after
// a quoted target; the arguments are quoted as a start splits them, so an escaped quote opens or
// closes nothing.
struct QuestionMarks {
    size_t lastOpen = ShortcutString::npos;
    bool endsQuoted = false;
};

QuestionMarks ScanQuestionMarks(const ShortcutString& text, size_t k) {
    QuestionMarks scan;
    bool quoted = false;
    while (k < text.size()) {
        if (text[k] == TEXT('\\')) {
            size_t run = 0;
            while (k < text.size() && text[k] == TEXT('\\')) ++run, ++k;
            // An odd run of backslashes escapes the quote after it, which is skipped here. After
            // an even run the quote is left for the next round, where it opens or closes.
            if (run % 2 == 1 && k < text.size() && text[k] == TEXT('"')) ++k;
        } else if (text[k] == TEXT('"')) {
            if (quoted && k + 1 < text.size() && text[k + 1] == TEXT('"')) {
                k += 2;  // "" inside quotes is a quote
            } else {
                quoted = !quoted;
                ++k;
            }
        } else {
            // Later marks overwrite earlier ones, so the last one outside quotes remains.
            if (text[k] == TEXT('?') && !quoted) scan.lastOpen = k;
            ++k;
        }
    }
    scan.endsQuoted = quoted;
    return scan;
}

// Whether the reader would take the part as it is: no line end or NUL, no blanks around it.
bool Writable(const ShortcutString& part) {
    // The NUL is added as a character because a literal passed as a pointer would end at it.
    if (part.find_first_of(ShortcutString(TEXT("\r\n")) + TEXT('\0')) != ShortcutString::npos) return false;
    return part.empty() || (!IsSpace(part.front()) && !IsSpace(part.back()));
}

}  // namespace

bool ParseShortcut(const std::string& bytes, const std::function<bool(const ShortcutString&)>& exists,
                   ShortcutParts* parts) {
    ShortcutString text = Decode(bytes);
    // Later lines are ignored, and so is whatever follows a NUL.
    size_t end = text.find_first_of(TEXT("\r\n"), 0);
    if (end != ShortcutString::npos) text.resize(end);
    size_t nul = text.find(TEXT('\0'));
    if (nul != ShortcutString::npos) text.resize(nul);
    Trim(&text);

    // The count before "#", whatever it says.
    size_t i = 0;
    while (i < text.size() && text[i] >= TEXT('0') && text[i] <= TEXT('9')) ++i;
    // Digits without "#" behind them belong to the target, so "7zip.exe" keeps its 7.
    if (i < text.size() && text[i] == TEXT('#')) text = text.substr(i + 1);
    Trim(&text);
    ShortcutParts read;
    if (!text.empty() && text[0] == TEXT(':')) {
        text = text.substr(1);
        Trim(&text);
        read.macro = true;
    }

    size_t scanFrom = 0;
    if (!text.empty() && text[0] == TEXT('"')) {
        size_t close = text.find(TEXT('"'), 1);
        // The scan begins behind a quoted target, so a "?" inside it is not taken for an icon mark
        // and a backslash before its closing quote escapes nothing. Without a closing quote there
        // is nothing to scan.
        scanFrom = close == ShortcutString::npos ? text.size() : close + 1;
    }
    size_t question = ScanQuestionMarks(text, scanFrom).lastOpen;
    if (question != ShortcutString::npos) {
        ShortcutString suffix = text.substr(question + 1);
        if (IsIconSuffix(suffix)) {
            read.icon = suffix;
            Trim(&read.icon);
            text.resize(question);
        }
    }
    Trim(&text);
    if (text.empty()) return false;

    if (text[0] == TEXT('"')) {
        size_t close = text.find(TEXT('"'), 1);
        // An unclosed quote makes the whole rest the target.
        read.target = text.substr(1, close == ShortcutString::npos ? ShortcutString::npos : close - 1);
        read.arguments = close == ShortcutString::npos ? ShortcutString() : text.substr(close + 1);
    } else {
        // Unquoted: the shortest run of words that names an existing file, else the first word.
        std::vector<size_t> spaces;
        for (size_t k = 0; k < text.size(); ++k)
            if (IsSpace(text[k])) spaces.push_back(k);
        // The end of the text is a candidate too, so the full text is tried as a name, and
        // spaces[0] exists even for a single word.
        spaces.push_back(text.size());
        size_t cut = spaces[0];
        for (size_t space : spaces) {
            // For "\My Apps\a.exe -x", "\My" is tried first and then "\My Apps\a.exe"; if the
            // second exists, "-x" is left as the arguments.
            if (exists(text.substr(0, space))) {
                cut = space;
                break;
            }
        }
        read.target = text.substr(0, cut);
        read.arguments = text.substr(cut);
    }
    Trim(&read.target);
    Trim(&read.arguments);
    if (read.target.empty()) return false;
    *parts = read;
    return true;
}

bool FormatShortcut(const ShortcutParts& parts, ShortcutString* text) {
    // The reader ends a quoted target at the next quote, so a quote inside it cannot be written.
    if (parts.target.empty() || parts.target.find(TEXT('"')) != ShortcutString::npos) return false;
    if (!Writable(parts.target) || !Writable(parts.arguments) || !Writable(parts.icon)) return false;
    QuestionMarks arguments = ScanQuestionMarks(parts.arguments, 0);
    ShortcutString suffix;
    if (!parts.icon.empty()) {
        // The icon's "?" must be the last one open, and the icon read as one.
        if (arguments.endsQuoted || !IsIconSuffix(parts.icon)) return false;
        // An open "?" within the icon would be found as the last one, and the reader would cut
        // there.
        if (ScanQuestionMarks(parts.icon, 0).lastOpen != ShortcutString::npos) return false;
        suffix = TEXT("?");
        suffix += parts.icon;
    } else if (arguments.lastOpen != ShortcutString::npos &&
               IsIconSuffix(parts.arguments.substr(arguments.lastOpen + 1))) {
        // An empty icon suffix keeps the arguments' own "?" in them.
        if (arguments.endsQuoted) return false;
        // Arguments "-q?\x" are written as "-q?\x?"; without the last mark the reader would take
        // "\x" for an icon.
        suffix = TEXT("?");
    }
    // The target is quoted whether or not it has blanks, so reading it back does not depend on
    // which files exist.
    ShortcutString body = parts.macro ? TEXT(":\"") : TEXT("\"");
    body += parts.target;
    body += TEXT('"');
    if (!parts.arguments.empty()) {
        body += TEXT(' ');
        body += parts.arguments;
    }
    body += suffix;
    // The count is that of the units after "#", as the device writes it.
    std::string count = std::to_string(body.size());
    // The target "\a.exe" alone makes a body of 8 units with its quotes, so the text is
    // 8#"\a.exe".
    text->assign(count.begin(), count.end());
    *text += TEXT('#');
    *text += body;
    return true;
}

const WCHAR DESKTOP_ENTRY_SCHEME[] = TEXT("application://");

namespace {

bool IsDesktopId(const ShortcutString& id) {
    const ShortcutString suffix = TEXT(".desktop");
    // The name must be longer than the ending, so ".desktop" alone is refused. The ending's case
    // matters.
    if (id.size() <= suffix.size() || id.compare(id.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (WCHAR c : id)
        if (c < 0x20 || c == 0x7F || c == TEXT('/') || c == TEXT('\\') || c == TEXT('"')) return false;
    return true;
}

}  // namespace

bool DesktopEntryOfTarget(const ShortcutString& target, ShortcutString* id) {
    const ShortcutString scheme = DESKTOP_ENTRY_SCHEME;
    // The scheme is compared first: a target shorter than the scheme fails there, before substr
    // would throw on a start beyond its end.
    if (target.compare(0, scheme.size(), scheme) != 0 || !IsDesktopId(target.substr(scheme.size()))) return false;
    *id = target.substr(scheme.size());
    return true;
}

bool FormatDesktopEntryShortcut(const ShortcutString& id, ShortcutString* text) {
    if (!IsDesktopId(id)) return false;
    ShortcutParts parts;
    parts.target = DESKTOP_ENTRY_SCHEME;
    parts.target += id;
    return FormatShortcut(parts, text);
}
