// DecodeLanguageText: a language file's first bytes as wide text, in whichever encoding it was saved.
#include <cstring>

#include "shared/settings/settings_store.h"

namespace {

// The length of the UTF-8 sequence that starts with `lead`, 0 for a byte no sequence starts with.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether the bytes are UTF-8 that holds at least one non-ASCII character. A sequence cut by the
// end is not held against them (the file's first bytes may cut one); when they are UTF-8, *whole
// is their length without it, the bytes to convert.
bool IsNonAsciiUtf8(const unsigned char* bytes, size_t count, size_t* whole) {
    bool nonAscii = false;
    size_t i = 0;
    while (i < count) {
        size_t length = SequenceLength(bytes[i]);
        if (length == 0) return false;
        for (size_t k = 1; k < length; ++k) {
            if (i + k == count) {
                if (nonAscii) *whole = i;
                return nonAscii;
            }
            unsigned char next = bytes[i + k];
            // The second byte also rules out overlong forms, surrogates and values past U+10FFFF.
            unsigned char low = 0x80, high = 0xBF;
            if (k == 1 && bytes[i] == 0xE0) low = 0xA0;
            if (k == 1 && bytes[i] == 0xED) high = 0x9F;
            if (k == 1 && bytes[i] == 0xF0) low = 0x90;
            if (k == 1 && bytes[i] == 0xF4) high = 0x8F;
            if (next < low || next > high) return false;
        }
        if (length > 1) nonAscii = true;
        i += length;
    }
    if (nonAscii) *whole = count;
    return nonAscii;
}

// UTF-16 in either byte order, up to its first NUL unit; a high surrogate cut by the end goes.
int DecodeUtf16(const unsigned char* bytes, size_t count, bool bigEndian, WCHAR* text) {
    int length = 0;
    for (size_t i = 0; i + 1 < count && length < LANGUAGE_FILE_LIMIT; i += 2) {
        WCHAR unit = bigEndian ? static_cast<WCHAR>(bytes[i] << 8 | bytes[i + 1])
                               : static_cast<WCHAR>(bytes[i + 1] << 8 | bytes[i]);
        if (unit == 0) break;
        text[length++] = unit;
    }
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    return length;
}

}  // namespace

void DecodeLanguageText(const char* data, size_t count, WCHAR* text) {
    std::memset(text, 0, (LANGUAGE_FILE_LIMIT + 1) * sizeof(WCHAR));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    if (count > LANGUAGE_FILE_LIMIT) count = LANGUAGE_FILE_LIMIT;
    if (count >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        text[DecodeUtf16(bytes + 2, count - 2, bytes[0] == 0xFE, text)] = 0;
        return;
    }
    bool marked = count >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0;
    if (marked) {
        bytes += 3;
        count -= 3;
    }
    const void* nul = std::memchr(bytes, 0, count);
    size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - bytes) : count;
    // The mark decides alone, every byte then converted. Without one, text that is valid UTF-8 and
    // not plain ASCII was saved as UTF-8: a file in an 8-bit code page with any letter beyond ASCII
    // is almost never valid UTF-8.
    size_t whole = length;
    UINT codePage = CP_ACP;
    if (marked || IsNonAsciiUtf8(bytes, length, &whole)) codePage = CP_UTF8;
    int converted = 0;
    if (whole > 0)
        converted = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(whole), text,
                                        LANGUAGE_FILE_LIMIT);
    text[converted > 0 ? converted : 0] = 0;
}
