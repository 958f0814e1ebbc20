#include "game/finish_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/format.h"

namespace ts {

long long trapTenths(float kmh, float line) {
    // A float's own error is far below this: 341.2f is 341.200012, which reads 341.2.
    constexpr double kSlack = 1e-3;
    const double tenths = static_cast<double>(kmh) * 10.0;
    const double lineTenths = static_cast<double>(line) * 10.0;
    // The comparison is the finish's own, in single precision; the reading stays on its side.
    if (kmh > line)
        return std::max(static_cast<long long>(std::ceil(tenths - kSlack)),
                        static_cast<long long>(std::floor(lineTenths)) + 1);
    const auto down = static_cast<long long>(std::floor(tenths + kSlack));
    return kmh < line ? std::min(down, static_cast<long long>(std::ceil(lineTenths)) - 1) : down;
}

namespace {

std::string tenthsText(long long tenths) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%lld", tenths / 10, tenths % 10);
    return buf;
}

}  // namespace

std::string trapReading(float kmh, float line) {
    if (!std::isfinite(kmh) || kmh < 0.0f) return "--.- km/h";
    return tenthsText(trapTenths(kmh, line)) + " km/h";
}

std::string lineText(float line) {
    if (line == std::floor(line)) return formatF0(line);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(line));
    return buf;
}

std::string verdict(float kmh, float line, int unlocks, bool lastLevel) {
    if (!std::isfinite(line)) return {};  // a damaged row's line nobody passes: nothing to say
    if (kmh > line)
        return lastLevel ? "FAST PASS! Ladder complete"
                         : "FAST PASS! Level " + std::to_string(unlocks) + " unlocked";
    const long long lineTenths = std::llround(static_cast<double>(line) * 10.0);
    const long long shortBy = lineTenths - trapTenths(kmh, line);
    if (shortBy <= 0) return "Right on " + lineText(line) + ": faster passes";
    return tenthsText(shortBy) + " km/h short of " + lineText(line);
}

}  // namespace ts
