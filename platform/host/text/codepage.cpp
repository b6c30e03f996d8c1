// Multibyte <-> UTF-16. CP_ACP is the code page named by TARVEL_CODEPAGE (default 1252), converted
// through iconv; CP_UTF8 is decoded here. A CP_ACP text that begins with the UTF-8 byte-order
// mark is read as UTF-8, so a language file saved by a modern editor keeps its letters.
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/api/kernel.h"
#include "platform/host/internal/utf.h"

namespace {

// Converts between byte code pages and UTF-16 for the two public calls at the end. Both resolve
// the code page, convert the whole input into a temporary string and only then compare its size
// with the caller's buffer, so a refused call leaves that buffer untouched. Text that is not UTF-8
// goes through an iconv descriptor opened and closed within the one call, so calls share no
// conversion state. The configured code page is read from the environment again at each CP_ACP
// call.
UINT ConfiguredCodePage() {
    const char* configured = getenv("TARVEL_CODEPAGE");
    if (configured != nullptr && configured[0] != 0) {
        char* end = nullptr;
        unsigned long value = strtoul(configured, &end, 10);
        // The whole value has to be a decimal number from 1 to 65535: "1251" is taken, while
        // "1251x", "0" and "70000" fall through to 1252.
        if (end != configured && *end == 0 && value > 0 && value <= 65535) return static_cast<UINT>(value);
    }
    return 1252;
}

// TARVEL_CODEPAGE may itself name 65001, so callers choose the UTF-8 path by the resolved number
// and not by the one they were given.
UINT ResolveCodePage(UINT codePage) {
    if (codePage == CP_ACP) return ConfiguredCodePage();
    if (codePage == CP_OEMCP) return 437;
    return codePage;
}

std::string IconvName(UINT codePage) {
    if (codePage == 65001) return "UTF-8";
    if (codePage == 20127) return "ASCII";
    if (codePage == 28591) return "ISO-8859-1";
    // The numbering runs in step with the ISO parts: 28592 gives ISO-8859-2 and 28605 gives
    // ISO-8859-15.
    if (codePage >= 28592 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage == 20866) return "KOI8-R";
    if (codePage == 21866) return "KOI8-U";
    return "CP" + std::to_string(codePage);
}

// Through iconv; a byte the code page does not define becomes U+FFFD, except in 1252, whose five
// undefined bytes stand for the C1 controls of the same value as on the platform.
bool DecodeCodePage(UINT codePage, const char* bytes, size_t cb, bool strict, std::u16string* out) {
    // Naming the byte order keeps iconv from writing a byte-order mark, which would be counted as
    // a character of the text.
    iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(bytes);
    size_t inLeft = cb;
    std::string buffer(cb * 4 + 16, '\0');
    bool ok = true;
    // Each pass moves the buffer into out before looking at the result, because iconv also
    // delivers what it converted ahead of an error. It advances in and inLeft itself, so the next
    // pass resumes where this one stopped.
    while (inLeft > 0) {
        char* outStart = buffer.data();
        char* outPtr = outStart;
        size_t outLeft = buffer.size();
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        for (char* p = outStart; p + 1 < outPtr; p += 2)
            *out += static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
        if (result != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a sequence cut at the end.
        if (strict) {
            ok = false;
            break;
        }
        // iconv leaves in at the offending byte. Stepping over that single byte guarantees
        // progress and lets the next one be tried as a start of its own.
        unsigned char bad = static_cast<unsigned char>(*in);
        *out += (codePage == 1252 && bad >= 0x80 && bad < 0xA0) ? static_cast<char16_t>(bad) : u'\xFFFD';
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    return ok;
}

// One character at a time, so that each one the code page lacks is replaced by the default.
bool EncodeCodePage(UINT codePage, const WCHAR* wide, size_t cch, const std::string& fallback, bool* usedDefault,
                    std::string* out) {
    iconv_t cd = iconv_open(IconvName(codePage).c_str(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    for (size_t i = 0; i < cch; ++i) {
        // A surrogate pair is one character and has to reach iconv whole. A lone surrogate goes in
        // as one unit, is refused there and ends up as the fallback.
        size_t units = (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < cch && wide[i + 1] >= 0xDC00 &&
                        wide[i + 1] <= 0xDFFF) ? 2 : 1;
        unsigned char in[4];
        for (size_t u = 0; u < units; ++u) {
            in[u * 2] = static_cast<unsigned char>(wide[i + u] & 0xFF);
            in[u * 2 + 1] = static_cast<unsigned char>(wide[i + u] >> 8);
        }
        char* inPtr = reinterpret_cast<char*>(in);
        size_t inLeft = units * 2;
        char encoded[16];
        char* outPtr = encoded;
        size_t outLeft = sizeof encoded;
        bool fits = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
        // A call without input writes the bytes that return a stateful encoding to its initial
        // state, so each character's bytes stand on their own and a fallback can follow them
        // directly.
        if (fits && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) fits = false;
        if (fits) {
            out->append(encoded, outPtr - encoded);
        } else {
            // After a refusal the descriptor may be in mid-state; this resets it for the next
            // character.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            *out += fallback;
            *usedDefault = true;
        }
        i += units - 1;
    }
    iconv_close(cd);
    return true;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar) {
    if (multiByte == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && wideChar == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted too and counted in the result; with an explicit length
    // none is added.
    size_t cb = cbMultiByte == -1 ? strlen(multiByte) + 1 : static_cast<size_t>(cbMultiByte);
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    UINT resolved = ResolveCodePage(codePage);
    const char* bytes = multiByte;
    // The test is on the argument, not the resolved page: a caller naming 1252 outright gets the
    // three bytes as letters.
    if (codePage == CP_ACP && cb >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        resolved = CP_UTF8;
        bytes += 3;
        cb -= 3;
    }
    std::u16string converted;
    bool ok = resolved == CP_UTF8 ? HostDecodeUtf8(bytes, cb, strict, &converted)
                                  : DecodeCodePage(resolved, bytes, cb, strict, &converted);
    if (!ok) {
        // Without the strict flag malformed bytes are replaced, so the failure left is a code page
        // iconv cannot open.
        SetLastError(strict ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cchWideChar == 0) return static_cast<int>(converted.size());
    if (converted.size() > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(wideChar, converted.data(), converted.size() * sizeof(WCHAR));
    return static_cast<int>(converted.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte,
                        int cbMultiByte, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    // Resolved ahead of the checks, since the default-character arguments are refused for UTF-8
    // even when it was reached through CP_ACP.
    UINT resolved = ResolveCodePage(codePage);
    if (wideChar == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && multiByte == nullptr) ||
        (resolved == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t cch = cchWideChar == -1 ? wcslen(wideChar) + 1 : static_cast<size_t>(cchWideChar);
    std::string converted;
    bool usedDefault = false;
    if (resolved == CP_UTF8) {
        converted = HostToUtf8(wideChar, cch);
    } else if (!EncodeCodePage(resolved, wideChar, cch, defaultChar != nullptr ? defaultChar : "?", &usedDefault,
                               &converted)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Set before the size query returns, so a caller can learn of lost characters without
    // supplying a buffer.
    if (usedDefaultChar != nullptr) *usedDefaultChar = usedDefault ? TRUE : FALSE;
    if (cbMultiByte == 0) return static_cast<int>(converted.size());
    if (converted.size() > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(multiByte, converted.data(), converted.size());
    return static_cast<int>(converted.size());
}
