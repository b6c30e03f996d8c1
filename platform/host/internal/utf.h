// Owner: text. UTF-16 <-> UTF-8 for the host's own calls (paths, environment, argv).
#pragma once
#include <string>
#include "../api/types.h"

std::string HostToUtf8(const WCHAR* text, size_t cch = static_cast<size_t>(-1));
std::u16string HostFromUtf8(const char* text, size_t cb = static_cast<size_t>(-1));
// Appends cb bytes of UTF-8 to out. A malformed sequence stops it with false when strict, and
// becomes U+FFFD otherwise (*replaced, when given, then tells that one did).
bool HostDecodeUtf8(const char* text, size_t cb, bool strict, std::u16string* out, bool* replaced = nullptr);
// Appends text as UTF-8 (an unpaired surrogate as U+FFFD).
void HostAppendUtf8(const WCHAR* text, size_t cch, std::string* out);
// Whether text pairs every surrogate, so that UTF-8 holds it exactly.
bool HostIsWellFormedUtf16(const WCHAR* text, size_t cch);
