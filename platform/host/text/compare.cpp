// CompareStringW: an ordinal comparison of UTF-16 units, with NORM_IGNORECASE on their upper-case
// forms. The launcher only asks for equality and simple order; no linguistic weights are applied.
#include "platform/host/api/kernel.h"

int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int cchA, LPCWSTR b, int cchB) {
    if (a == nullptr || b == nullptr || cchA < -1 || cchB < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t lengthA = cchA == -1 ? wcslen(a) : static_cast<size_t>(cchA);
    size_t lengthB = cchB == -1 ? wcslen(b) : static_cast<size_t>(cchB);
    bool ignoreCase = (flags & NORM_IGNORECASE) != 0;
    size_t common = lengthA < lengthB ? lengthA : lengthB;
    for (size_t i = 0; i < common; ++i) {
        WCHAR ca = ignoreCase ? towupper(a[i]) : a[i];
        WCHAR cb = ignoreCase ? towupper(b[i]) : b[i];
        if (ca != cb) return ca < cb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    if (lengthA == lengthB) return CSTR_EQUAL;
    return lengthA < lengthB ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}
