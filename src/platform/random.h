#pragma once
// One seedable generator for the whole game (`--seed` makes runs repeatable).
#include <cstdint>
#include <random>

namespace ts {

class Random {
  public:
    explicit Random(std::uint64_t seed = 0x7ea95eedULL) : gen_(seed) {}
    void seed(std::uint64_t seed) { gen_.seed(seed); }

    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int rangeInt(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
    }
    // Uniform float in [minInclusive, maxInclusive].
    float rangeFloat(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(gen_);
    }
    float value01() { return rangeFloat(0.0f, 1.0f); }

  private:
    std::mt19937_64 gen_;
};

}  // namespace ts
