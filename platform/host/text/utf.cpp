// UTF-16 <-> UTF-8 for paths, the environment and argv. Lone surrogates and malformed bytes
// become U+FFFD instead of failing, so a strange name still gives a usable text.
#include "platform/host/internal/utf.h"

namespace {

// Converts in both directions by hand, one code point at a time, without the C library's locale.
// Towards UTF-8, surrogate pairs are joined and then written as one to four bytes. Towards UTF-16,
// each sequence is checked in full before its value is appended, and the strict flag decides
// whether a bad one ends the call or is replaced. The string-returning functions are wrappers that
// settle the length and hand over to the appending ones.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Requires i < cch. A high surrogate in the last place counts as lone, because the unit after it
// is outside the given length.
bool PairsAt(const WCHAR* text, size_t i, size_t cch) {
    return text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < cch && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
}

}  // namespace

void HostAppendUtf8(const WCHAR* text, size_t cch, std::string* out) {
    for (size_t i = 0; i < cch; ++i) {
        char32_t unit = text[i];
        if (PairsAt(text, i, cch)) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600, written F0 9F 98 80.
            AppendUtf8(*out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(*out, 0xFFFD);
        } else {
            AppendUtf8(*out, unit);
        }
    }
}

// False for exactly those texts in which HostAppendUtf8 would have to put U+FFFD, that is, whose
// UTF-8 form could not be turned back.
bool HostIsWellFormedUtf16(const WCHAR* text, size_t cch) {
    for (size_t i = 0; i < cch; ++i) {
        if (PairsAt(text, i, cch)) {
            ++i;
        } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::string HostToUtf8(const WCHAR* text, size_t cch) {
    std::string out;
    if (text == nullptr) return out;
    // The largest size_t means zero-terminated; the terminator is not converted.
    if (cch == static_cast<size_t>(-1)) {
        cch = 0;
        while (text[cch] != 0) ++cch;
    }
    out.reserve(cch);
    HostAppendUtf8(text, cch, &out);
    return out;
}

// Appends to out and does not clear it; after a strict failure the text decoded so far remains
// there. The flag at replaced is only ever set, so the caller initialises it.
bool HostDecodeUtf8(const char* text, size_t cb, bool strict, std::u16string* out, bool* replaced) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < cb) {
        unsigned char lead = bytes[i];
        char32_t cp;
        size_t extra;
        // The smallest value that needs this many bytes. It exposes overlong forms: E0 80 AF
        // decodes to 0x2F, below 0x800, and is refused.
        char32_t minimum;
        if (lead < 0x80) {
            *out += static_cast<char16_t>(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1F, extra = 1, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F, extra = 2, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07, extra = 3, minimum = 0x10000;
        } else {
            // A stray continuation byte, C0 and C1, which could only begin overlong forms, or F5
            // and above, which lie beyond U+10FFFF.
            if (strict) return false;
            *out += u'\xFFFD';
            if (replaced != nullptr) *replaced = true;
            ++i;
            continue;
        }
        size_t j = 1;
        // Stops at the first byte that is not a continuation, so that byte is decoded afresh: E2
        // 82 41 gives one U+FFFD and then "A".
        for (; j <= extra && i + j < cb && (bytes[i + j] & 0xC0) == 0x80; ++j) cp = (cp << 6) | (bytes[i + j] & 0x3F);
        if (j <= extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (strict) return false;
            *out += u'\xFFFD';
            if (replaced != nullptr) *replaced = true;
            i += j;  // skip the lead and the continuation bytes that belonged to it
            continue;
        }
        i += j;
        if (cp >= 0x10000) {
            // The reverse of the joining above: U+1F600 leaves 0xF600, which splits into D83D and
            // DE00.
            cp -= 0x10000;
            *out += static_cast<char16_t>(0xD800 + (cp >> 10));
            *out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *out += static_cast<char16_t>(cp);
        }
    }
    return true;
}

std::u16string HostFromUtf8(const char* text, size_t cb) {
    std::u16string out;
    if (text == nullptr) return out;
    if (cb == static_cast<size_t>(-1)) {
        cb = 0;
        while (text[cb] != 0) ++cb;
    }
    out.reserve(cb);
    HostDecodeUtf8(text, cb, false, &out);
    return out;
}
