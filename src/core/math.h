#pragma once
// Scalar helpers shared by the vehicle, run and menu code.
//
// Everything here is a pure function on floats (or glm::vec3), or on whole cash units. Cash credits
// use roundHalfEven so a reward that lands exactly between two whole units goes to the even one,
// and cash sums saturate.
#include <cmath>
#include <cstdint>

#include <glm/vec3.hpp>

namespace ts {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

// A cheap integer hash to [0, 1): a stateless spread (sprites of a burst, streaks of the speed
// lines), the same on every machine.
constexpr float hash01(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x & 0xffffff) / static_cast<float>(0x1000000);
}

constexpr float degToRad(float degrees) {
    return degrees * kDegToRad;
}
constexpr float radToDeg(float radians) {
    return radians * kRadToDeg;
}

// lo when v < lo, else hi when v > hi, else v. When hi < lo, lo wins for values below lo and hi
// for everything else; the order of the tests is the contract, not a sorted range.
constexpr float clamp(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

constexpr int32_t clamp(int32_t v, int32_t lo, int32_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

constexpr float clamp01(float v) {
    return clamp(v, 0.0f, 1.0f);
}

// Unclamped: t outside [0, 1] extrapolates.
constexpr float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// a + (b - a) * t with t clamped to [0, 1].
constexpr float lerpClamped(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}

// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float inverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return clamp01((v - a) / (b - a));
}

// Moves current towards target by at most maxDelta; never passes target. A negative maxDelta
// moves away from target (callers do not rely on that, but it keeps the function total).
constexpr float approach(float current, float target, float maxDelta) {
    const float diff = target - current;
    if ((diff < 0.0f ? -diff : diff) <= maxDelta) return target;
    return current + (diff < 0.0f ? -maxDelta : maxDelta);
}

// Vector form of approach: moves along the straight line, stops at target.
inline glm::vec3 moveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
    const glm::vec3 diff = target - current;
    const float distSq = diff.x * diff.x + diff.y * diff.y + diff.z * diff.z;
    if (distSq == 0.0f || (maxDistance >= 0.0f && distSq <= maxDistance * maxDistance)) {
        return target;
    }
    return current + diff * (maxDistance / std::sqrt(distSq));
}

// Whole-unit sums (cash, prices, levels) within the int32 range: a result beyond it stops at
// INT32_MAX or INT32_MIN instead of wrapping round to the other end.
constexpr int32_t addSaturated(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + int64_t{b};
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}
constexpr int32_t subtractSaturated(int32_t a, int32_t b) {
    const int64_t difference = int64_t{a} - int64_t{b};
    return difference > INT32_MAX   ? INT32_MAX
           : difference < INT32_MIN ? INT32_MIN
                                    : static_cast<int32_t>(difference);
}

// Nearest integer, ties to the even one: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -1.5 -> -2.
// Values beyond the int32 range saturate; NaN gives 0.
inline int32_t roundHalfEven(float v) {
    if (std::isnan(v)) return 0;
    const float floored = std::floor(v);
    const float frac = v - floored;  // exact for floats: floor and v share the exponent range
    float r = floored;
    if (frac > 0.5f) {
        r = floored + 1.0f;
    } else if (frac == 0.5f) {
        r = (std::fmod(floored, 2.0f) == 0.0f) ? floored : floored + 1.0f;
    }
    if (r >= 2147483648.0f) return INT32_MAX;
    if (r < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(r);
}

}  // namespace ts
