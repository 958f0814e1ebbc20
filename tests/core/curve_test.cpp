#include "core/curve.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/math.h"

namespace ts {
namespace {

// Builds the per-gear torque curves the way the drivetrain set-up does: a directly created
// first key, later keys added one by one.
std::vector<KeyedCurve> torqueCurves(float maxspeed, int gears) {
    std::vector<KeyedCurve> curves;
    const float top = maxspeed * 1.1f / static_cast<float>(gears);
    for (int i = 0; i < gears; ++i) {
        KeyedCurve c({CurveKey{0.0f, 1.0f}});
        if (i == 0) {
            c.moveKey(0, CurveKey{0.0f, 2.0f});
            c.addKey(top / 5.0f, 2.5f);
            c.addKey(top, 0.0f);
        } else {
            const float f = static_cast<float>(i + 1) / static_cast<float>(gears);
            const float g = static_cast<float>(i) / static_cast<float>(gears);
            c.moveKey(0, CurveKey{0.0f, lerpClamped(1.0f, 0.05f, f)});
            c.addKey(lerpClamped(0.0f, maxspeed * 0.5f, g), lerpClamped(1.0f, 0.5f, g));
            c.addKey(lerpClamped(0.0f, maxspeed, f), 0.15f);
            c.addKey(2.0f * lerpClamped(0.0f, maxspeed, f), -3.0f);
        }
        curves.push_back(std::move(c));
    }
    return curves;
}

TEST(KeyedCurve, ValuesAreExactAtEveryKeyAndHeldOutsideTheRange) {
    for (const KeyedCurve& c : torqueCurves(220.0f, 6)) {
        for (const CurveKey& k : c.keys()) {
            EXPECT_EQ(c.evaluate(k.time), k.value) << "t=" << k.time;
        }
        EXPECT_EQ(c.evaluate(-10.0f), c.keys().front().value);
        EXPECT_EQ(c.evaluate(c.keys().back().time + 1000.0f), c.keys().back().value);
    }
}

TEST(KeyedCurve, DirectlyCreatedFirstKeyKeepsZeroTangents) {
    const auto curves = torqueCurves(220.0f, 6);
    for (const KeyedCurve& c : curves) {
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(c.keys()[0].inTangent, 0.0f);
        EXPECT_EQ(c.keys()[0].outTangent, 0.0f);
        EXPECT_FALSE(c.keys()[0].autoTangent);
    }
    KeyedCurve fresh;
    fresh.addKey(3.0f, 7.0f);
    fresh.addKey(5.0f, 9.0f);
    EXPECT_EQ(fresh.keys()[0].outTangent, 0.0f);       // first add on an empty curve
    EXPECT_FLOAT_EQ(fresh.keys()[1].inTangent, 1.0f);  // one-sided slope of its segment
}

TEST(KeyedCurve, EverySegmentOfTheTorqueCurvesStaysWithinItsKeyValues) {
    // Gear 0 peaks at its middle key; the other gears fall monotonically after their second
    // key. Neither may swing past a key value between keys.
    for (float maxspeed : {220.0f, 150.0f, 400.0f}) {
        for (int gears : {1, 3, 6, 8}) {
            const auto curves = torqueCurves(maxspeed, gears);
            for (std::size_t g = 0; g < curves.size(); ++g) {
                const auto keys = curves[g].keys();
                for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
                    const float lo = std::min(keys[k].value, keys[k + 1].value) - 1e-5f;
                    const float hi = std::max(keys[k].value, keys[k + 1].value) + 1e-5f;
                    for (int s = 1; s < 200; ++s) {
                        const float t =
                            keys[k].time + (keys[k + 1].time - keys[k].time) * s / 200.0f;
                        const float v = curves[g].evaluate(t);
                        ASSERT_GE(v, lo) << "maxspeed " << maxspeed << " gears " << gears
                                         << " gear " << g << " t " << t;
                        ASSERT_LE(v, hi) << "maxspeed " << maxspeed << " gears " << gears
                                         << " gear " << g << " t " << t;
                    }
                }
            }
        }
    }
}

TEST(KeyedCurve, AddedKeysGetSmoothTangentsAndSmoothTheirAutoNeighbours) {
    KeyedCurve c({CurveKey{0.0f, 0.0f}});
    c.addKey(10.0f, 10.0f);  // end key: slope of (0,0)-(10,10) = 1
    EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 1.0f);
    c.addKey(20.0f, 30.0f);  // middle key now sees neighbours (0,0) and (20,30): slope 1.5
    EXPECT_FLOAT_EQ(c.keys()[1].inTangent, 1.5f);
    EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 1.5f);
    EXPECT_FLOAT_EQ(c.keys()[2].inTangent, 2.0f);
    EXPECT_EQ(c.keys()[0].outTangent, 0.0f);  // the direct key is not re-smoothed
    // Halfway through the first segment the Hermite value follows the tangents:
    // h00*0 + h10*10*0 + h01*10 + h11*10*1.5 with s = 0.5 -> 5 - 1.875.
    EXPECT_FLOAT_EQ(c.evaluate(5.0f), 3.125f);

    c.addKey(15.0f, 5.0f);  // a dip: zero slope at the dip, smooth on both sides
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c.keys()[2].time, 15.0f);
    EXPECT_EQ(c.keys()[2].outTangent, 0.0f);
    EXPECT_EQ(c.keys()[1].outTangent, 0.0f);  // (10,10) became a peak
}

TEST(KeyedCurve, KeysStaySortedAndDuplicateTimesAreRefused) {
    KeyedCurve c;
    EXPECT_EQ(c.evaluate(1.0f), 0.0f);  // empty
    EXPECT_EQ(c.addKey(5.0f, 1.0f), 0);
    EXPECT_EQ(c.evaluate(-3.0f), 1.0f);  // one key: constant
    EXPECT_EQ(c.addKey(1.0f, 2.0f), 0);
    EXPECT_EQ(c.addKey(3.0f, 3.0f), 1);
    EXPECT_EQ(c.addKey(3.0f, 9.0f), -1);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c.keys()[1].value, 3.0f);
    EXPECT_EQ(c.moveKey(0, CurveKey{4.0f, 8.0f}), 1);  // re-sorted behind the key at 3
    EXPECT_EQ(c.keys()[0].time, 3.0f);
    EXPECT_EQ(c.keys()[1].time, 4.0f);
    EXPECT_EQ(c.moveKey(0, CurveKey{5.0f, 0.0f}), -1);  // 5 is taken
    EXPECT_EQ(c.moveKey(7, CurveKey{9.0f, 0.0f}), -1);

    const CurveKey authored[] = {{2.0f, 20.0f, 1.0f, 1.0f}, {1.0f, 10.0f}, {2.0f, 99.0f}};
    c.setKeys(authored);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c.keys()[0].time, 1.0f);
    EXPECT_EQ(c.keys()[1].value, 20.0f);     // first of the duplicates stays
    EXPECT_EQ(c.keys()[1].inTangent, 1.0f);  // authored tangents kept
}

}  // namespace
}  // namespace ts
