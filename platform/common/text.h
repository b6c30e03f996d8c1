// Fixed-capacity UTF-16 text, the same on every build.
//
// Every copy into a buffer of fixed capacity goes through CopyText/AppendText: they always
// terminate, never split a surrogate pair, and say whether they cut the text. The capacity comes
// from the array type, so a pointer cannot be passed by mistake.
#pragma once

#include <cstddef>

// Copies at most cchDest - 1 units of src (up to its terminator) and terminates. Returns true when
// the whole text fitted.
bool CopyTextN(WCHAR* dest, size_t cchDest, const WCHAR* src);
// Like CopyTextN, but copies at most cchSrc units of src (a field that may lack a terminator).
bool CopyTextBounded(WCHAR* dest, size_t cchDest, const WCHAR* src, size_t cchSrc);
// Appends src to the text already in dest, within cchDest units in all.
bool AppendTextN(WCHAR* dest, size_t cchDest, const WCHAR* src);
// A small printf: %d %u %x %s (a WCHAR text) %c %% with an optional width and '0' flag.
// Always terminates; returns true when the whole result fitted.
bool FormatTextN(WCHAR* dest, size_t cchDest, const WCHAR* format, ...);
// Length of a text that ends at its terminator or at cchMax units, whichever comes first.
size_t TextLengthBounded(const WCHAR* text, size_t cchMax);

template <size_t N>
inline bool CopyText(WCHAR (&dest)[N], const WCHAR* src) { return CopyTextN(dest, N, src); }
template <size_t N>
inline bool AppendText(WCHAR (&dest)[N], const WCHAR* src) { return AppendTextN(dest, N, src); }
template <size_t N, typename... Args>
inline bool FormatText(WCHAR (&dest)[N], const WCHAR* format, Args... args) {
    return FormatTextN(dest, N, format, args...);
}
