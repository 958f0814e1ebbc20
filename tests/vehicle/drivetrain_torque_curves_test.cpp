// Gear tables and torque curves: the default car's numbers, when the curves are rebuilt, what
// authored values survive, and the one-gear and zero-gear cars.
#include <vector>

#include "drivetrain_fixture.h"

namespace ts::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::IsEmpty;
using ::testing::Pointwise;

struct Key {
    float time, value;
};

std::vector<Key> keysOf(const KeyedCurve& curve) {
    std::vector<Key> out;
    for (const CurveKey& k : curve.keys()) out.push_back({k.time, k.value});
    return out;
}

MATCHER_P(KeysNear, expected, "") {
    const std::vector<Key>& got = arg;
    if (got.size() != expected.size()) {
        *result_listener << "has " << got.size() << " keys";
        return false;
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::abs(got[i].time - expected[i].time) > 0.01f ||
            std::abs(got[i].value - expected[i].value) > 0.001f) {
            *result_listener << "key " << i << " is (" << got[i].time << ", " << got[i].value
                             << ")";
            return false;
        }
    }
    return true;
}

using TorqueCurvesTest = DrivetrainTest;

TEST_F(TorqueCurvesTest, DefaultCarGivesTheDocumentedTablesAndKeys) {
    // maxspeed 220, six gears, threshold 0.85.
    car_->SetTorqueCurves();

    EXPECT_THAT(car_->maxSpeedForGear,
                Pointwise(FloatNear(1e-3f), std::vector<float>{40.3333f, 80.6667f, 121.0f,
                                                               161.3333f, 201.6667f, 242.0f}));
    EXPECT_THAT(car_->targetSpeedForGear,
                Pointwise(FloatNear(1e-3f),
                          std::vector<float>{31.1667f, 62.3333f, 93.5f, 124.6667f, 155.8333f}));

    ASSERT_EQ(car_->engineTorqueCurve.size(), 6u);
    EXPECT_THAT(keysOf(car_->engineTorqueCurve[0]),
                KeysNear(std::vector<Key>{{0, 2}, {8.0667f, 2.5f}, {40.3333f, 0}}));
    EXPECT_THAT(keysOf(car_->engineTorqueCurve[1]),
                KeysNear(std::vector<Key>{
                    {0, 0.68333f}, {18.3333f, 0.91667f}, {73.3333f, 0.15f}, {146.6667f, -3}}));
    EXPECT_THAT(keysOf(car_->engineTorqueCurve[3]),
                KeysNear(std::vector<Key>{
                    {0, 0.36667f}, {55.0f, 0.75f}, {146.6667f, 0.15f}, {293.3333f, -3}}));
    EXPECT_THAT(
        keysOf(car_->engineTorqueCurve[5]),
        KeysNear(std::vector<Key>{{0, 0.05f}, {91.6667f, 0.58333f}, {220, 0.15f}, {440, -3}}));

    EXPECT_EQ(car_->orgMaxSpeed, 220.0f);
    EXPECT_EQ(car_->orgGearShiftingThreshold, 0.85f);
}

TEST_F(TorqueCurvesTest, FirstKeyOfEveryCurveIsFlatAndTheCurvesPassThroughTheirKeys) {
    car_->SetTorqueCurves();
    for (std::size_t g = 0; g < car_->engineTorqueCurve.size(); ++g) {
        const KeyedCurve& curve = car_->engineTorqueCurve[g];
        const CurveKey& first = curve.keys()[0];
        EXPECT_EQ(first.inTangent, 0.0f) << "gear " << g;
        EXPECT_EQ(first.outTangent, 0.0f) << "gear " << g;
        for (const CurveKey& k : curve.keys())
            EXPECT_NEAR(curve.evaluate(k.time), k.value, 1e-4f) << "gear " << g << " at " << k.time;
    }
    // First gear pulls hardest just after the launch and gives nothing at its top speed.
    const KeyedCurve& first = car_->engineTorqueCurve[0];
    EXPECT_GT(first.evaluate(8.0f), first.evaluate(0.0f));
    EXPECT_EQ(first.evaluate(60.0f), 0.0f);
}

TEST_F(TorqueCurvesTest, CurvesAreRebuiltOnlyWhenMaxspeedOrThresholdChange) {
    car_->SetTorqueCurves();
    car_->currentGear = 3;
    car_->engineTorqueCurve[2].addKey(10.0f, 9.0f);  // a mark a rebuild would remove

    car_->SetTorqueCurves();  // nothing changed: the curves stay, and so does the gear
    EXPECT_EQ(car_->currentGear, 3);
    EXPECT_EQ(car_->engineTorqueCurve[2].size(), 5u);

    car_->gearShiftingThreshold = 0.9f;  // not used by the keys, but still a rebuild
    car_->SetTorqueCurves();
    EXPECT_EQ(car_->currentGear, 0) << "a rebuild puts the car back in first gear";
    EXPECT_EQ(car_->engineTorqueCurve[2].size(), 4u);

    car_->currentGear = 2;
    car_->maxspeed = 300.0f;
    car_->SetTorqueCurves();
    EXPECT_EQ(car_->currentGear, 0);
    EXPECT_NEAR(car_->engineTorqueCurve[5].keys()[2].time, 300.0f, 1e-3f);
    EXPECT_NEAR(car_->maxSpeedForGear[5], 330.0f, 1e-3f);
}

TEST_F(TorqueCurvesTest, AuthoredCurvesStayWhenGenerationIsOff) {
    car_->autoGenerateGearCurves = false;
    car_->engineTorqueCurve.assign(6, KeyedCurve{CurveKey{0.0f, 0.5f}});
    car_->currentGear = 4;
    car_->SetTorqueCurves();
    EXPECT_EQ(car_->currentGear, 4);
    ASSERT_EQ(car_->engineTorqueCurve.size(), 6u);
    EXPECT_THAT(keysOf(car_->engineTorqueCurve[0]), KeysNear(std::vector<Key>{{0, 0.5f}}));
    // The tables are still refreshed.
    EXPECT_NEAR(car_->maxSpeedForGear[0], 40.3333f, 1e-3f);
}

TEST_F(TorqueCurvesTest, AuthoredTableValues) {
    // Top speeds never survive; up-shift speeds survive only with generation off and the right
    // length.
    car_->maxSpeedForGear = {1, 2, 3, 4, 5, 6};
    car_->targetSpeedForGear = {10, 20, 30, 40, 50};
    car_->autoGenerateTargetSpeedsForChangingGear = false;
    car_->SetTorqueCurves();
    EXPECT_NEAR(car_->maxSpeedForGear[2], 121.0f, 1e-3f);
    EXPECT_THAT(car_->targetSpeedForGear, ElementsAre(10, 20, 30, 40, 50));

    car_->targetSpeedForGear = {10, 20, 30};  // wrong length: replaced by zeros
    car_->SetTorqueCurves();
    EXPECT_THAT(car_->targetSpeedForGear, ElementsAre(0, 0, 0, 0, 0));

    car_->autoGenerateTargetSpeedsForChangingGear = true;
    car_->totalGears = 4;  // the tables follow the gear count
    car_->SetTorqueCurves();
    EXPECT_THAT(car_->maxSpeedForGear,
                Pointwise(FloatNear(1e-3f), std::vector<float>{60.5f, 121.0f, 181.5f, 242.0f}));
    EXPECT_THAT(car_->targetSpeedForGear,
                Pointwise(FloatNear(1e-3f), std::vector<float>{46.75f, 93.5f, 140.25f}));
    // The gear count alone does not make the curves stale; only maxspeed and the threshold do.
    EXPECT_EQ(car_->engineTorqueCurve.size(), 6u);
    car_->maxspeed = 200.0f;
    car_->SetTorqueCurves();
    EXPECT_EQ(car_->engineTorqueCurve.size(), 4u);
}

TEST_F(TorqueCurvesTest, ThresholdOutsideZeroToOneIsClampedForTheUpShiftSpeeds) {
    struct Case {
        float threshold;
        float firstTarget;
    };
    for (const Case c : {Case{1.4f, 220.0f / 6.0f}, Case{-0.5f, 0.0f}, Case{0.5f, 110.0f / 6.0f}}) {
        car_->gearShiftingThreshold = c.threshold;
        car_->SetTorqueCurves();
        EXPECT_NEAR(car_->targetSpeedForGear[0], c.firstTarget, 1e-3f) << c.threshold;
        // The curve keys do not use the threshold.
        EXPECT_NEAR(car_->engineTorqueCurve[1].keys()[2].time, 73.3333f, 1e-3f) << c.threshold;
    }
}

TEST_F(TorqueCurvesTest, OneGearCar) {
    car_->totalGears = 1;
    car_->SetTorqueCurves();
    EXPECT_THAT(car_->maxSpeedForGear, ElementsAre(FloatNear(242.0f, 1e-3f)));
    EXPECT_THAT(car_->targetSpeedForGear, IsEmpty());
    ASSERT_EQ(car_->engineTorqueCurve.size(), 1u);
    EXPECT_THAT(keysOf(car_->engineTorqueCurve[0]),
                KeysNear(std::vector<Key>{{0, 2}, {48.4f, 2.5f}, {242.0f, 0}}));
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
    // Its only gear hands over where the up-shift rule would put it: maxspeed × threshold.
    EXPECT_NEAR(car_->firstGearShiftSpeed(), 187.0f, 1e-3f);
}

TEST_F(TorqueCurvesTest, GearCountBelowOneIsReportedAndBecomesOne) {
    for (int gears : {0, -3}) {
        engine_->log().takeCaptured();
        car_->totalGears = gears;
        car_->orgMaxSpeed = 0.0f;  // stale, so the curves are rebuilt for one gear
        car_->SetTorqueCurves();
        ASSERT_EQ(engine_->log().count(LogLevel::Error), 1u) << gears;
        EXPECT_EQ(engine_->log().captured()[0].text,
                  "You are trying to set your vehicle gear to 0 or below! Why you trying to do "
                  "this???");
        EXPECT_EQ(car_->totalGears, 1);
        EXPECT_EQ(car_->maxSpeedForGear.size(), 1u);
        EXPECT_THAT(car_->targetSpeedForGear, IsEmpty());
        EXPECT_EQ(car_->engineTorqueCurve.size(), 1u);
    }
}

TEST_F(TorqueCurvesTest, FreshRecordWithZeroMaxspeedAndThresholdBuildsNoCurves) {
    // Both remembered values start at 0, so such a record already counts as current.
    car_->maxspeed = 0.0f;
    car_->gearShiftingThreshold = 0.0f;
    car_->SetTorqueCurves();
    EXPECT_THAT(car_->engineTorqueCurve, IsEmpty());
    EXPECT_THAT(car_->maxSpeedForGear, ElementsAre(0, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace ts::testing
