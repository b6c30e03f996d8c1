/*
 * Copies, appends and formats wide text into buffers of a given size. The writers keep one unit
 * for the terminator, end the text with it whenever the buffer has any room at all, and return
 * false when the buffer cut something off. A high surrogate left last by such a cut is dropped.
 * CopyTextN and AppendTextN reach CopyUnits through CopyTextBounded, while FormatTextN writes unit
 * by unit through a Sink.
 */
#include "win32.h"

#include <cstdarg>

namespace {

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }

// Copies up to cchSrc units into dest[0..room), never ending on half a surrogate pair. Returns the
// number of units written (without terminator) and whether all of src fitted.
size_t CopyUnits(WCHAR* dest, size_t room, const WCHAR* src, size_t cchSrc, bool* whole) {
    size_t n = 0;
    while (n < cchSrc && src[n] != 0 && n < room) {
        dest[n] = src[n];
        ++n;
    }
    // Stopping at cchSrc counts as whole, and it is tested first so that src[cchSrc] is not read.
    bool fitted = (n == cchSrc) || src[n] == 0;
    if (!fitted && n > 0 && IsHighSurrogate(dest[n - 1])) --n;
    *whole = fitted;
    return n;
}

struct Sink {
    WCHAR* dest;
    size_t cch;
    size_t used;
    bool cut;
    // The last unit stays free for the terminator. Once full, the sink drops all further units but
    // keeps note of the cut.
    void Put(WCHAR c) {
        if (used + 1 < cch) {
            dest[used++] = c;
        } else {
            cut = true;
        }
    }
};

void PutNumber(Sink& sink, unsigned long long value, bool negative, unsigned base, int width, bool zeroPad) {
    // Digits come out lowest first and are written in reverse. Base 10 needs at most 20 for 64
    // bits; a base below 8 could overrun the array.
    WCHAR digits[24];
    int count = 0;
    do {
        unsigned d = static_cast<unsigned>(value % base);
        digits[count++] = static_cast<WCHAR>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value != 0);
    // The sign counts towards the width: -5 at width 4 gives "-005" with zeros and "  -5" with
    // blanks.
    int total = count + (negative ? 1 : 0);
    if (negative && zeroPad) sink.Put('-');
    for (int i = total; i < width; ++i) sink.Put(zeroPad ? '0' : ' ');
    if (negative && !zeroPad) sink.Put('-');
    while (count > 0) sink.Put(digits[--count]);
}

}  // namespace

size_t TextLengthBounded(const WCHAR* text, size_t cchMax) {
    size_t n = 0;
    while (n < cchMax && text[n] != 0) ++n;
    return n;
}

bool CopyTextBounded(WCHAR* dest, size_t cchDest, const WCHAR* src, size_t cchSrc) {
    // Without this, cchDest - 1 would wrap round to a huge room.
    if (cchDest == 0) return false;
    if (src == nullptr) {
        dest[0] = 0;
        return true;
    }
    bool whole = false;
    size_t n = CopyUnits(dest, cchDest - 1, src, cchSrc, &whole);
    dest[n] = 0;
    return whole;
}

bool CopyTextN(WCHAR* dest, size_t cchDest, const WCHAR* src) {
    return CopyTextBounded(dest, cchDest, src, static_cast<size_t>(-1));
}

bool AppendTextN(WCHAR* dest, size_t cchDest, const WCHAR* src) {
    if (cchDest == 0) return false;
    // The search stops one unit short of the end, so a dest without a terminator gets one. With
    // "abc" in 8 units, 5 are left: four letters and the terminator.
    size_t used = TextLengthBounded(dest, cchDest - 1);
    dest[used] = 0;
    return CopyTextN(dest + used, cchDest - used, src);
}

bool FormatTextN(WCHAR* dest, size_t cchDest, const WCHAR* format, ...) {
    if (cchDest == 0) return false;
    Sink sink{dest, cchDest, 0, false};
    va_list args;
    va_start(args, format);
    for (const WCHAR* p = format; *p != 0; ++p) {
        if (*p != '%') {
            sink.Put(*p);
            continue;
        }
        ++p;
        bool zeroPad = false;
        int width = 0;
        if (*p == '0') {
            zeroPad = true;
            ++p;
        }
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        switch (*p) {
            case 'd':
            case 'i': {
                // Widened before the sign is turned, as the lowest int has no positive int
                // counterpart.
                long long v = va_arg(args, int);
                PutNumber(sink, v < 0 ? static_cast<unsigned long long>(-v) : static_cast<unsigned long long>(v),
                          v < 0, 10, width, zeroPad);
                break;
            }
            case 'u': PutNumber(sink, va_arg(args, unsigned), false, 10, width, zeroPad); break;
            case 'x': PutNumber(sink, va_arg(args, unsigned), false, 16, width, zeroPad); break;
            case 'c': sink.Put(static_cast<WCHAR>(va_arg(args, int))); break;
            case 's': {
                const WCHAR* s = va_arg(args, const WCHAR*);
                // A null text prints as empty, still padded to the width.
                size_t len = s ? TextLengthBounded(s, static_cast<size_t>(-1)) : 0;
                for (int i = static_cast<int>(len); i < width; ++i) sink.Put(' ');
                for (size_t i = 0; i < len; ++i) sink.Put(s[i]);
                break;
            }
            case '%': sink.Put('%'); break;
            // A format ending in % steps back, so the loop's own step lands on the terminator
            // again and not beyond it.
            case 0: --p; break;
            // An unknown letter is written out with its % and takes no argument.
            default: sink.Put('%'); sink.Put(*p); break;
        }
    }
    va_end(args);
    // Never leave half a surrogate pair at a cut.
    if (sink.cut && sink.used > 0 && IsHighSurrogate(dest[sink.used - 1])) --sink.used;
    dest[sink.used] = 0;
    return !sink.cut;
}
