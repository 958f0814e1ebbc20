#pragma once
// The two number formats the game's texts use.
//
//   "F0": a float with no decimals, rounded half away from zero (2.5 -> "3", -2.5 -> "-3").
//         Anything that rounds to zero prints "0", never "-0". NaN prints "NaN", infinities
//         "Infinity" / "-Infinity".
//   "n0": an integer with "," between groups of three digits; negatives keep their sign
//         (-1234567 -> "-1,234,567"). The whole int64 range is handled.
//
// The results fit in the small-string buffer for every value the game shows (cash, km/h), so
// the per-frame texts do not allocate.
#include <cstdint>
#include <string>

namespace ts {

std::string formatF0(float value);
std::string formatN0(int64_t value);

}  // namespace ts
