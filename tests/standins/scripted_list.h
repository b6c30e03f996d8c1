// The stand-ins' scripted input: a comma-separated list of numbers from the environment, each
// decimal, or hexadecimal after 0x, optionally negative ("8,8,9", "0x5100", "40,-10").
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The numbers of the variable; none when it is unset or empty. A list that does not read whole is
// reported on stderr and taken as none, so a mistyped run does something plainly different.
inline std::vector<long> ScriptedList(const char* name) {
    std::vector<long> values;
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return values;
    const char* at = text;
    for (;;) {
        char* end = nullptr;
        errno = 0;
        // Base 16 only after 0x: base 0 would read a leading zero as octal.
        const char* digits = *at == '-' ? at + 1 : at;
        int base = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
        long value = std::strtol(at, &end, base);
        if (end == at || errno != 0 || (*end != ',' && *end != '\0')) {
            std::fprintf(stderr, "%s: not a list of numbers: %s\n", name, text);
            std::fflush(stderr);
            return {};
        }
        values.push_back(value);
        if (*end == '\0') return values;
        at = end + 1;
    }
}
