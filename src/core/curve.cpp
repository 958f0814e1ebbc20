/*
 * Keeps keys in increasing time order with no two times equal, which evaluation needs for its
 * binary search and for dividing by the gap between neighbours. Bulk loading sorts and drops
 * duplicates, while single edits refuse a taken time and insert in place. Tangents are worked out
 * when keys are added and stored in them, so evaluation only reads.
 */
#include "core/curve.h"

#include <algorithm>
#include <cmath>

namespace ts {

KeyedCurve::KeyedCurve(std::initializer_list<CurveKey> keys) : keys_(keys) {
    sortAndDeduplicate();
}

KeyedCurve::KeyedCurve(std::span<const CurveKey> keys) : keys_(keys.begin(), keys.end()) {
    sortAndDeduplicate();
}

void KeyedCurve::setKeys(std::span<const CurveKey> keys) {
    keys_.assign(keys.begin(), keys.end());
    sortAndDeduplicate();
}

void KeyedCurve::sortAndDeduplicate() {
    // Stability decides which duplicate survives: equal times stay in input order, and std::unique
    // keeps the first of each run.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    keys_.erase(std::unique(keys_.begin(), keys_.end(),
                            [](const CurveKey& a, const CurveKey& b) { return a.time == b.time; }),
                keys_.end());
}

int KeyedCurve::addKey(float time, float value) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), time,
                               [](const CurveKey& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == time) return -1;
    const bool first = keys_.empty();
    it = keys_.insert(it, CurveKey{time, value, 0.0f, 0.0f, !first});
    const auto index = static_cast<std::size_t>(it - keys_.begin());
    if (!first) {
        smoothTangent(index);
        // The new key split or extended a segment, so auto neighbours hold stale slopes. Slopes
        // depend on times and values alone, so the order of these calls does not matter.
        if (index > 0 && keys_[index - 1].autoTangent) smoothTangent(index - 1);
        if (index + 1 < keys_.size() && keys_[index + 1].autoTangent) smoothTangent(index + 1);
    }
    return static_cast<int>(index);
}

int KeyedCurve::moveKey(std::size_t index, const CurveKey& key) {
    if (index >= keys_.size()) return -1;
    // Checked before the erase so a refusal leaves the curve untouched; the key itself is skipped
    // so it may keep its time.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (i != index && keys_[i].time == key.time) return -1;
    }
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const CurveKey& k, float t) { return k.time < t; });
    CurveKey placed = key;
    placed.autoTangent = false;
    it = keys_.insert(it, placed);
    return static_cast<int>(it - keys_.begin());
}

void KeyedCurve::smoothTangent(std::size_t i) {
    const std::size_t n = keys_.size();
    float slope = 0.0f;
    if (n >= 2) {
        auto segmentSlope = [this](std::size_t a) {
            return (keys_[a + 1].value - keys_[a].value) / (keys_[a + 1].time - keys_[a].time);
        };
        if (i == 0) {
            slope = segmentSlope(0);
        } else if (i == n - 1) {
            slope = segmentSlope(n - 2);
        } else {
            const float before = segmentSlope(i - 1);
            const float after = segmentSlope(i);
            // A sign change or a flat side leaves the slope zero. For values 0, 1, 10 at times 0,
            // 1, 2 the segments slope 1 and 9, the neighbours give 5, and the limit cuts it to 3.
            if (before * after > 0.0f) {
                slope = (keys_[i + 1].value - keys_[i - 1].value) /
                        (keys_[i + 1].time - keys_[i - 1].time);
                // Three times the flatter segment is the most a Hermite segment takes at one
                // end before it swings past the key value at the other.
                const float limit = 3.0f * std::min(std::abs(before), std::abs(after));
                slope = std::clamp(slope, -limit, limit);
            }
        }
    }
    keys_[i].inTangent = slope;
    keys_[i].outTangent = slope;
}

float KeyedCurve::evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (!(time > keys_.front().time)) return keys_.front().value;  // NaN also lands here
    if (time >= keys_.back().time) return keys_.back().value;
    // First key strictly after `time`; there is one, and one before it.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                       [](float t, const CurveKey& k) { return t < k.time; });
    const CurveKey& k0 = *(next - 1);
    const CurveKey& k1 = *next;
    if (time == k0.time) return k0.value;
    const float dt = k1.time - k0.time;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // With zero tangents, keys (0, 0) and (10, 100) at time 2.5 give s = 0.25, h01 = 0.15625 and a
    // result of 15.625.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are per unit of time while s runs from 0 to 1, hence the factor dt.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace ts
