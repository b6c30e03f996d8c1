// The 16-bit string routines program code uses instead of the host's 32-bit wchar_t ones.
#include "platform/host/api/kernel.h"

// Walks zero-terminated strings of 16-bit units one unit at a time, without tables, allocation or
// shared state. Comparisons return -1, 0 or 1, searches return a pointer into the string they were
// given or null, and number parsing stops at the first unit that is not a digit.
size_t wcslen(const WCHAR* s) {
    const WCHAR* end = s;
    while (*end != 0) ++end;
    return static_cast<size_t>(end - s);
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return (*a > *b) - (*a < *b);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
    for (; n > 0; --n, ++a, ++b) {
        if (*a != *b) return (*a > *b) - (*a < *b);
        // Both strings end here, so nothing behind the terminators is read even when n is larger.
        if (*a == 0) break;
    }
    return 0;
}

// Ordered by the lower-case forms, as the platform's routine orders them.
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) {
    for (; n > 0; --n, ++a, ++b) {
        WCHAR la = towlower(*a);
        WCHAR lb = towlower(*b);
        if (la != lb) return (la > lb) - (la < lb);
        if (la == 0) break;
    }
    return 0;
}

// The largest count leaves the terminator as the effective limit.
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return _wcsnicmp(a, b, static_cast<size_t>(-1)); }

WCHAR* wcschr(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        // Tested before the end, so searching for 0 finds the terminator.
        if (*s == c) return const_cast<WCHAR*>(s);
        if (*s == 0) return nullptr;
    }
}

WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c) found = s;
        if (*s == 0) return const_cast<WCHAR*>(found);
    }
}

WCHAR* wcsstr(const WCHAR* haystack, const WCHAR* needle) {
    if (*needle == 0) return const_cast<WCHAR*>(haystack);
    for (; *haystack != 0; ++haystack) {
        // A needle longer than what remains mismatches at the haystack's terminator, which stops
        // the scan.
        const WCHAR* h = haystack;
        const WCHAR* n = needle;
        while (*n != 0 && *h == *n) ++h, ++n;
        if (*n == 0) return const_cast<WCHAR*>(haystack);
    }
    return nullptr;
}

namespace {

bool IsSpace(WCHAR c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Leading white space and one sign, then decimal digits; overflow saturates rather than wrapping.
LONG _wtol(const WCHAR* s) {
    if (s == nullptr) return 0;
    while (IsSpace(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = (*s++ == '-');
    int64_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10 + (*s - '0');
        // Clamped to 2^31, one above the largest LONG, so that "-2147483648" keeps its exact
        // value; a positive number is lowered to 2147483647 below.
        if (value > 2147483648LL) value = 2147483648LL;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<LONG>(value);
}

int _wtoi(const WCHAR* s) { return static_cast<int>(_wtol(s)); }
