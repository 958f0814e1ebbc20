/*
 * Compares the text of formatF0, which rounds a float to a whole number, and formatN0, which
 * groups an integer's digits with commas, against tables of expected strings.
 */
#include "core/format.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ts {
namespace {

struct F0Case {
    float v;
    const char* expected;
};

TEST(FormatF0, RoundsHalfAwayFromZeroAndNeverPrintsMinusZero) {
    // The sign is decided after rounding: -0.49 becomes "0", while -0.5 rounds away from zero to
    // "-1". 3e9 is beyond int32_t, so the digits cannot come from a 32-bit conversion.
    const std::vector<F0Case> cases = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {0.49f, "0"},
        {-0.49f, "0"},
        {0.5f, "1"},
        {-0.5f, "-1"},
        {1.5f, "2"},
        {2.5f, "3"},
        {-2.5f, "-3"},
        {2.4999998f, "2"},
        {99.6f, "100"},
        {123.456f, "123"},
        {-987.5f, "-988"},
        {1234567.0f, "1234567"},
        {3e9f, "3000000000"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatF0(c.v), c.expected) << c.v;
    }
}

struct N0Case {
    int64_t v;
    const char* expected;
};

TEST(FormatN0, GroupsDigitsInThreesAndKeepsTheSign) {
    // 999 and -999 must not gain a leading comma. The smallest int64_t has no positive counterpart
    // in that type, so its digits cannot be had by plain negation.
    const std::vector<N0Case> cases = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {-1000, "-1,000"},
        {-999, "-999"},
        {12345, "12,345"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<int32_t>::max(), "2,147,483,647"},
        {std::numeric_limits<int32_t>::min(), "-2,147,483,648"},
        {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatN0(c.v), c.expected) << c.v;
    }
}

}  // namespace
}  // namespace ts
