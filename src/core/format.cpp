#include "core/format.h"

#include <cmath>
#include <cstdio>

namespace ts {

std::string formatF0(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0.0f ? "Infinity" : "-Infinity";
    // std::round is half away from zero; the float widens to double exactly.
    const double rounded = std::round(static_cast<double>(value));
    if (rounded == 0.0) return "0";
    char buf[64];  // the largest float has 39 digits
    const int n = std::snprintf(buf, sizeof buf, "%.0f", rounded);
    return std::string(buf, static_cast<size_t>(n));
}

std::string formatN0(int64_t value) {
    // Work on the magnitude as unsigned so INT64_MIN does not overflow.
    uint64_t magnitude =
        value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char buf[32];  // 20 digits + 6 separators + sign
    char* end = buf + sizeof buf;
    char* p = end;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) *--p = ',';
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    return std::string(p, static_cast<size_t>(end - p));
}

}  // namespace ts
