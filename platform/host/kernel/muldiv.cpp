#include "platform/host/api/kernel.h"

#include <cstdint>

// number * numerator / denominator in 64 bits, rounded half away from zero; -1 when the
// denominator is zero or the result does not fit in an int.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    int64_t d = denominator;
    if (d < 0) product = -product, d = -d;
    int64_t half = d / 2;
    int64_t result = product >= 0 ? (product + half) / d : (product - half) / d;
    if (result > INT32_MAX || result < INT32_MIN) return -1;
    return static_cast<int>(result);
}
