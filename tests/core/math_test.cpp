/*
 * Pins the exact results of the small maths helpers: clamping, interpolation, stepping towards a
 * target, rounding, saturating int32 sums and angle conversion. The table-driven tests run rows of
 * inputs and expected values through a helper and stream the inputs into the message, so a failing
 * row can be told apart. The tests share no state and need no order. EXPECT_EQ demands the exact
 * value, while EXPECT_FLOAT_EQ allows 4 units in the last place.
 */
#include "core/math.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace ts {
namespace {

struct ClampCase {
    float v, lo, hi, expected;
};

// The inverted rows fix the order of the tests: min(max(v, lo), hi) would turn -5 in [3,1] into 1,
// not the expected 3, and std::clamp is undefined for such a range.
TEST(Clamp, FollowsTheOrderOfTestsIncludingLoWinsWhenRangeIsInverted) {
    const std::vector<ClampCase> cases = {
        {5.0f, 0.0f, 10.0f, 5.0f},
        {-1.0f, 0.0f, 10.0f, 0.0f},
        {11.0f, 0.0f, 10.0f, 10.0f},
        {0.0f, 0.0f, 10.0f, 0.0f},
        {10.0f, 0.0f, 10.0f, 10.0f},
        // Inverted range (hi < lo): below lo gives lo, anything else gives hi.
        {-5.0f, 3.0f, 1.0f, 3.0f},
        {2.0f, 3.0f, 1.0f, 3.0f},
        {5.0f, 3.0f, 1.0f, 1.0f},
        {3.0f, 3.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clamp(c.v, c.lo, c.hi), c.expected)
            << c.v << " in [" << c.lo << "," << c.hi << "]";
    }
    // Integers follow the same order: -7 is below lo 4, so 4 comes back although it exceeds hi 2;
    // 5 passes the lo test and is then cut to 2.
    EXPECT_EQ(clamp(int32_t{-7}, int32_t{4}, int32_t{2}), 4);
    EXPECT_EQ(clamp(int32_t{5}, int32_t{4}, int32_t{2}), 2);
    EXPECT_EQ(clamp01(-0.5f), 0.0f);
    EXPECT_EQ(clamp01(1.5f), 1.0f);
    EXPECT_EQ(clamp01(0.25f), 0.25f);
}

TEST(Lerp, ClampedVersionStaysBetweenEndsUnclampedExtrapolates) {
    EXPECT_FLOAT_EQ(lerpClamped(0.0f, 242.0f, 0.5f), 121.0f);
    EXPECT_FLOAT_EQ(lerpClamped(1.0f, 0.05f, 1.0f), 0.05f);
    EXPECT_FLOAT_EQ(lerpClamped(2.0f, 4.0f, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(lerpClamped(2.0f, 4.0f, -1.0f), 2.0f);
    // The unclamped form carries on along the line: 2 + (4 - 2) * 2 = 6, and with t = -1 it gives
    // 0.
    EXPECT_FLOAT_EQ(lerp(2.0f, 4.0f, 2.0f), 6.0f);
    EXPECT_FLOAT_EQ(lerp(2.0f, 4.0f, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(inverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    EXPECT_FLOAT_EQ(inverseLerp(10.0f, 20.0f, 30.0f), 1.0f);
    // A descending range works too, since both differences are negative: (12.5 - 20) / (10 - 20) =
    // 0.75.
    EXPECT_FLOAT_EQ(inverseLerp(20.0f, 10.0f, 12.5f), 0.75f);
    // A range of zero width has to yield 0; plain division would give 2 / 0, an infinity.
    EXPECT_EQ(inverseLerp(5.0f, 5.0f, 7.0f), 0.0f);
}

struct ApproachCase {
    float current, target, maxDelta, expected;
};

TEST(Approach, MovesByAtMostMaxDeltaAndLandsExactlyOnTarget) {
    const std::vector<ApproachCase> cases = {
        {0.0f, 10.0f, 3.0f, 3.0f}, {0.0f, 10.0f, 10.0f, 10.0f}, {0.0f, 10.0f, 25.0f, 10.0f},
        {10.0f, 0.0f, 3.0f, 7.0f}, {10.0f, 0.0f, 25.0f, 0.0f},  {-2.0f, -5.0f, 1.0f, -3.0f},
        {4.0f, 4.0f, 1.0f, 4.0f},  {1.0f, 2.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(approach(c.current, c.target, c.maxDelta), c.expected)
            << c.current << " -> " << c.target << " by " << c.maxDelta;
    }
}

TEST(Approach, RepeatedStepsNeverPassTheTarget) {
    // Steps that do not divide the distance evenly: the last one must stop on the target.
    for (float step : {0.3f, 0.7f, 1.1f, 2.9f}) {
        // At most 100 steps of 0.3 cover 30, enough for the 10 up and then the 13 down to -3. The
        // 34th step of 0.3 has only about 0.1 left and must land exactly.
        float v = 0.0f;
        for (int i = 0; i < 100; ++i) {
            v = approach(v, 10.0f, step);
            ASSERT_LE(v, 10.0f) << "step " << step;
        }
        EXPECT_EQ(v, 10.0f);
        for (int i = 0; i < 100; ++i) {
            v = approach(v, -3.0f, step);
            ASSERT_GE(v, -3.0f) << "step " << step;
        }
        EXPECT_EQ(v, -3.0f);
    }
}

TEST(MoveTowards, StopsAtTargetAndKeepsDirection) {
    const glm::vec3 a(0.0f, 0.0f, 0.0f);
    const glm::vec3 b(3.0f, 4.0f, 0.0f);
    // The distance from a to b is 5, so a step of 2.5 ends halfway, at (1.5, 2, 0).
    const glm::vec3 mid = moveTowards(a, b, 2.5f);
    EXPECT_FLOAT_EQ(mid.x, 1.5f);
    EXPECT_FLOAT_EQ(mid.y, 2.0f);
    EXPECT_EQ(moveTowards(a, b, 5.0f), b);
    EXPECT_EQ(moveTowards(a, b, 50.0f), b);
    // With no distance left there is no direction, and normalising the zero vector would produce
    // NaN.
    EXPECT_EQ(moveTowards(b, b, 1.0f), b);
}

struct RoundCase {
    float v;
    int32_t expected;
};

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    const std::vector<RoundCase> cases = {
        {0.5f, 0},
        {1.5f, 2},
        {2.5f, 2},
        {3.5f, 4},
        {-0.5f, 0},
        {-1.5f, -2},
        {-2.5f, -2},
        {0.0f, 0},
        {-0.0f, 0},
        {0.49f, 0},
        {0.51f, 1},
        {2.4999998f, 2},
        {-2.51f, -3},
        {7.0f, 7},
        {321.3f, 321},
        {1234.5f, 1234},
        {1235.5f, 1236},
        {8388607.5f, 8388608},  // largest float with a .5
        {16777216.0f, 16777216},
    };
    // 1234.5 goes down to 1234 and 1235.5 up to 1236, as both are even. 2.4999998 is the float
    // just below 2.5, so it is no tie.
    for (const auto& c : cases) {
        EXPECT_EQ(roundHalfEven(c.v), c.expected) << c.v;
    }
}

// Converting NaN or an out-of-range float to int32_t is undefined in C++, so these inputs must be
// caught before the cast.
TEST(RoundHalfEven, SaturatesOutsideInt32AndMapsNanToZero) {
    EXPECT_EQ(roundHalfEven(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(roundHalfEven(-3e9f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(roundHalfEven(-2147483648.0f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(roundHalfEven(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(SaturatedSums, StopAtTheInt32LimitsInsteadOfWrapping) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t a, b, sum, difference;
    };
    // Each pair is used for both operations. kMax - 100 + 322 overshoots by 222 and stops at kMax,
    // while -1 - kMin is exactly kMax and fits without saturating.
    const Case cases[] = {
        {2, 3, 5, -1},
        {kMax - 100, 322, kMax, kMax - 422},
        {kMax, kMax, kMax, 0},
        {kMin + 100, -350, kMin, kMin + 450},
        {kMin, kMin, kMin, 0},
        {0, kMin, kMin, kMax},  // -INT32_MIN does not fit either
        {-1, kMin, kMin, kMax},
        {kMax, kMin, -1, kMax},
        {kMin, 1, kMin + 1, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addSaturated(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(subtractSaturated(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
}

TEST(DegRad, DegreesAndRadiansConvertBothWays) {
    EXPECT_FLOAT_EQ(degToRad(180.0f), kPi);
    EXPECT_FLOAT_EQ(radToDeg(kPi * 0.5f), 90.0f);
}

}  // namespace
}  // namespace ts
