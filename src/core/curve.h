#pragma once
// Keyed curve: a list of (time, value) keys with cubic Hermite interpolation between neighbours.
//
// Used for the per-gear torque multipliers (a function of wheel speed in km/h) and similar
// authored shapes.
//
// Tangent rules:
//  - A key given directly (constructor, setKeys, moveKey, or the first key added to an empty
//    curve) keeps the tangents it carries; a plain CurveKey{time, value} has zero tangents.
//  - A key added with addKey to a non-empty curve is "auto": its tangents are computed so the
//    curve is smooth through it, and the auto keys next to it are recomputed as well. An auto
//    key takes the slope between its two neighbours (Catmull-Rom style); an end key takes the
//    slope of its only segment. The slope is zero at a local peak or dip and is limited to three
//    times the smaller neighbouring segment slope, so between two keys the curve never leaves
//    the range of their two values (no overshoot past a key). Keys keep their exact values.
//  - Outside the key range the curve holds the first / last key value (it does not repeat).
//
// evaluate() does not allocate; editing the keys may.
#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

namespace ts {

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;    // d value / d time arriving at the key
    float outTangent = 0.0f;   // d value / d time leaving the key
    bool autoTangent = false;  // tangents owned by the curve (set by addKey)
};

class KeyedCurve {
  public:
    KeyedCurve() = default;
    // Keys are sorted by time; of keys sharing a time the first one stays.
    KeyedCurve(std::initializer_list<CurveKey> keys);
    explicit KeyedCurve(std::span<const CurveKey> keys);

    // Adds a key at `time`. The first key of an empty curve gets zero tangents; later keys get
    // automatic smooth tangents (see above). Returns the key's index, or -1 when a key already
    // sits at exactly that time (nothing changes then).
    int addKey(float time, float value);

    // Replaces key `index` by `key` as given (tangents included; it is not an auto key), keeping
    // the keys sorted. Returns the key's new index, or -1 when `index` is out of range or another
    // key sits at the new time (nothing changes then).
    int moveKey(std::size_t index, const CurveKey& key);

    void setKeys(std::span<const CurveKey> keys);
    std::span<const CurveKey> keys() const { return keys_; }
    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }

    // Value at `time`: cubic Hermite between neighbouring keys, the end key values outside the
    // key range, 0 for an empty curve.
    float evaluate(float time) const;

  private:
    void sortAndDeduplicate();
    void smoothTangent(std::size_t index);

    std::vector<CurveKey> keys_;
};

}  // namespace ts
