// towupper/towlower on 16-bit units: our own table for Latin-1, Latin Extended-A, Greek and
// Cyrillic (the scripts of the language files), the C library's Unicode tables for the rest of
// the BMP where it gives a BMP result.
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "platform/host/api/kernel.h"

namespace {

// Pairs where upper and lower sit next to each other: even = upper (or odd = upper).
bool InAlternating(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Returns the lower-case partner of an upper-case letter, or 0.
char32_t TableLower(char32_t c) {
    // A result of 0 means "no partner", which the callers turn into the unchanged character.
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return 0;
    // 0xD7 is the multiplication sign, sitting in the middle of the letters.
    if (c <= 0xDE) return c == 0xD7 ? 0 : c + 32;
    if (c < 0x100) return 0;
    if (c <= 0x17F) {
        // These two have partners outside the block, so they are handled before the pair ranges.
        if (c == 0x130) return 'i';
        if (c == 0x178) return 0xFF;
        // Upper case is even here: 0x100 gives 0x101, while 0x101 is already lower and gives 0.
        if (InAlternating(c, 0x100, 0x12F) || InAlternating(c, 0x132, 0x137) || InAlternating(c, 0x14A, 0x177))
            return (c % 2 == 0) ? c + 1 : 0;
        // In these ranges upper case is odd, so 0x139 gives 0x13A.
        if (InAlternating(c, 0x139, 0x148) || InAlternating(c, 0x179, 0x17E)) return (c % 2 == 1) ? c + 1 : 0;
        return 0;
    }
    if (c >= 0x386 && c <= 0x3AB) {
        if (c == 0x386) return 0x3AC;
        // The accented Greek capitals lie at uneven distances from their small letters: 0x388 + 37
        // is 0x3AD, and 0x38E + 63 is 0x3CD.
        if (c >= 0x388 && c <= 0x38A) return c + 37;
        if (c == 0x38C) return 0x3CC;
        if (c == 0x38E || c == 0x38F) return c + 63;
        if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
        return 0;
    }
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // The gap from 0x482 to 0x489 holds a sign and combining marks, which have no case.
    if (InAlternating(c, 0x460, 0x481) || InAlternating(c, 0x48A, 0x4BF) || InAlternating(c, 0x4D0, 0x52F))
        return (c % 2 == 0) ? c + 1 : 0;
    if (c == 0x4C0) return 0x4CF;
    if (InAlternating(c, 0x4C1, 0x4CE)) return (c % 2 == 1) ? c + 1 : 0;
    return 0;
}

// Not an exact inverse of TableLower: several small letters can share a capital. The micro sign
// 0xB5 goes to 0x39C, whose lower case is 0x3BC, and 0x17F goes to plain S.
char32_t TableUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0xB5) return 0;
    if (c == 0xB5) return 0x39C;
    if (c >= 0xE0 && c <= 0xFE) return c == 0xF7 ? 0 : c - 32;
    if (c == 0xFF) return 0x178;
    if (c < 0x100) return 0;
    if (c <= 0x17F) {
        if (c == 0x131) return 'I';
        if (c == 0x17F) return 'S';
        if (InAlternating(c, 0x100, 0x12F) || InAlternating(c, 0x132, 0x137) || InAlternating(c, 0x14A, 0x177))
            return (c % 2 == 1) ? c - 1 : 0;
        if (InAlternating(c, 0x139, 0x148) || InAlternating(c, 0x179, 0x17E)) return (c % 2 == 0) ? c - 1 : 0;
        return 0;
    }
    if (c >= 0x3AC && c <= 0x3CE) {
        if (c == 0x3AC) return 0x386;
        if (c >= 0x3AD && c <= 0x3AF) return c - 37;
        // Final sigma shares its capital with 0x3C3; subtracting 32 would give 0x3A2, which is
        // unassigned. It must therefore come before the general range.
        if (c == 0x3C2) return 0x3A3;
        if (c == 0x3CC) return 0x38C;
        if (c == 0x3CD || c == 0x3CE) return c - 63;
        if (c >= 0x3B1 && c <= 0x3CB) return c - 32;
        return 0;
    }
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    if (InAlternating(c, 0x460, 0x481) || InAlternating(c, 0x48A, 0x4BF) || InAlternating(c, 0x4D0, 0x52F))
        return (c % 2 == 1) ? c - 1 : 0;
    if (c == 0x4CF) return 0x4C0;
    if (InAlternating(c, 0x4C1, 0x4CE)) return (c % 2 == 0) ? c - 1 : 0;
    return 0;
}

// Inside these ranges the table has the last word: a 0 from it means unchanged, and the C library
// is not asked.
bool InTable(char32_t c) { return c < 0x180 || (c >= 0x370 && c < 0x530); }

// A fixed locale with Unicode tables, so the result does not depend on the user's LC_CTYPE.
locale_t UnicodeLocale() {
    // Created once, on first use, and kept for the life of the process. It stays 0 if neither
    // locale is installed, and characters outside the table then keep their case.
    static locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (l == static_cast<locale_t>(0)) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return locale;
}

}  // namespace

WCHAR HostUpperOutsideAscii(WCHAR c) {
    if (InTable(c)) {
        char32_t upper = TableUpper(c);
        return upper != 0 ? static_cast<WCHAR>(upper) : c;
    }
    // Half of a surrogate pair is no character by itself, so letters beyond the BMP pass through
    // unchanged.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    locale_t locale = UnicodeLocale();
    if (locale == static_cast<locale_t>(0)) return c;
    wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
    // A result above 0xFFFF would be cut off by the cast, so the original is kept.
    return upper <= 0xFFFF ? static_cast<WCHAR>(upper) : c;
}

// Takes the same steps as HostUpperOutsideAscii; a change to the range checks belongs in both.
WCHAR HostLowerOutsideAscii(WCHAR c) {
    if (InTable(c)) {
        char32_t lower = TableLower(c);
        return lower != 0 ? static_cast<WCHAR>(lower) : c;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    locale_t locale = UnicodeLocale();
    if (locale == static_cast<locale_t>(0)) return c;
    wint_t lower = towlower_l(static_cast<wint_t>(c), locale);
    return lower <= 0xFFFF ? static_cast<WCHAR>(lower) : c;
}
