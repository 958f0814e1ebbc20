// The wheel's decision rules without a scene: who is driven and with what share, who brakes and
// how hard, the stability pulses, traction control, anti-lock and the handling friction presets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vehicle/car_controller.h"
#include "vehicle/vtx_settings.h"
#include "vehicle/wheel_collider.h"

namespace ts {
namespace {

using wheelrules::WheelSlot;
// An empty optional means the rule makes no call for that wheel, which differs from a torque of 0.
// In the drive table, RWD leaves the front wheels without a call, while BIASED 100 expects an
// actual call with 0 there.
constexpr std::optional<float> kNoCall = std::nullopt;
// The order must match the columns of the expected arrays, because the loops use one index for
// both. Reordering or extending this list means changing those arrays and the loop bound of 5 too.
constexpr WheelSlot kSlots[] = {WheelSlot::FrontLeft, WheelSlot::FrontRight, WheelSlot::RearLeft,
                                WheelSlot::RearRight, WheelSlot::Other};

// One row per layout: the torque each slot passes on (FL, FR, RL, RR, other), nothing where the
// layout makes no call. engineTorque 2000.
struct DriveCase {
    const char* name;
    WheelType type;
    // Percentage for the rear pair, which only the BIASED rows react to: FWD passes 100 here and
    // still expects the full 2000 at the front.
    float biased;
    std::optional<float> expected[5];
};

TEST(WheelRules, DriveSharesByLayout) {
    const DriveCase cases[] = {
        {"FWD", WheelType::FWD, 100.0f, {2000.0f, 2000.0f, kNoCall, kNoCall, kNoCall}},
        {"RWD", WheelType::RWD, 100.0f, {kNoCall, kNoCall, 2000.0f, 2000.0f, kNoCall}},
        // Every wheel of the car, extra ones too.
        {"AWD", WheelType::AWD, 100.0f, {2000.0f, 2000.0f, 2000.0f, 2000.0f, 2000.0f}},
        // The rear share is biasedWheelTorque percent; 100 leaves the front with nothing.
        {"BIASED 100", WheelType::BIASED, 100.0f, {0.0f, 0.0f, 2000.0f, 2000.0f, kNoCall}},
        {"BIASED 30", WheelType::BIASED, 30.0f, {1400.0f, 1400.0f, 600.0f, 600.0f, kNoCall}},
        {"BIASED 0", WheelType::BIASED, 0.0f, {2000.0f, 2000.0f, 0.0f, 0.0f, kNoCall}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(c.name) + " slot " + std::to_string(i));
            // With a bias of 30, the rear wheels get 2000 × 30 / 100 = 600 each and the front
            // wheels the remaining 1400. The torque is not divided between the two wheels of an
            // axle.
            const auto got = wheelrules::driveShare(c.type, kSlots[i], 2000.0f, c.biased);
            // Presence is checked first and ends the test on a mismatch, so the single check of
            // got below is enough to make both dereferences valid.
            ASSERT_EQ(got.has_value(), c.expected[i].has_value());
            if (got) {
                EXPECT_FLOAT_EQ(*got, *c.expected[i]);
            }
        }
    }
}

// brakeTorque 2000; columns FL, FR, RL, RR, other.
struct BrakeCase {
    const char* name;
    // Handbrake and brake are neighbouring floats in the same order as the arguments of brakeCall,
    // so swapping them would still compile and silently test the wrong input.
    float handbrake;
    float brake;
    std::optional<float> expected[5];
};

// Under the service brake, the front pair gets torque × brake and the other slots half of that: at
// 0.5, 2000 × 0.5 = 1000 in front and 500 elsewhere. Once the handbrake takes over, the rear pair
// gets torque × handbrake without halving, so 0.8 gives 1600.
TEST(WheelRules, ServiceBrakeAndHandbrakeDistribution) {
    const BrakeCase cases[] = {
        {"full service brake", 0.0f, 1.0f, {2000.0f, 2000.0f, 1000.0f, 1000.0f, 1000.0f}},
        {"half service brake", 0.0f, 0.5f, {1000.0f, 1000.0f, 500.0f, 500.0f, 500.0f}},
        {"brake above 1 is clamped", 0.0f, 1.7f, {2000.0f, 2000.0f, 1000.0f, 1000.0f, 1000.0f}},
        {"negative brake releases", 0.0f, -0.3f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        // At exactly 0.5 the handbrake does not take over yet.
        {"handbrake at 0.5", 0.5f, 1.0f, {2000.0f, 2000.0f, 1000.0f, 1000.0f, 1000.0f}},
        // Above 0.5 only the rear pair brakes, with the handbrake's own share; the others make
        // no call at all (their wheels keep what they had), whatever the service brake says.
        {"handbrake 0.8", 0.8f, 1.0f, {kNoCall, kNoCall, 1600.0f, 1600.0f, kNoCall}},
        {"handbrake full, no brake", 1.0f, 0.0f, {kNoCall, kNoCall, 2000.0f, 2000.0f, kNoCall}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(c.name) + " slot " + std::to_string(i));
            const auto got = wheelrules::brakeCall(kSlots[i], 2000.0f, c.handbrake, c.brake);
            ASSERT_EQ(got.has_value(), c.expected[i].has_value());
            if (got) {
                EXPECT_FLOAT_EQ(*got, *c.expected[i]);
            }
        }
    }
}

TEST(WheelRules, StabilityPulsesBrakeTheWheelOnTheSideTheSlipPointsAway) {
    // brakeTorque 2000 × ESPStrength 0.5 = 1000 per unit of slip.
    struct Case {
        const char* name;
        // The two flags choose the axle: understeer pulses the front pair and oversteer the rear
        // pair. Each axle is scaled by the slip of the opposite one.
        bool under, over;
        float frontSlip, rearSlip;
        std::optional<float> expected[5];
    };
    // In the row with both flags, rear slip -0.1 gives the front left 0.1 × 1000 = 100, and front
    // slip 0.2 gives the rear right 200. The partner wheel on a pulsed axle expects a call with 0,
    // not an absent call, and the extra slot is left out in each row.
    const Case cases[] = {
        {"no diagnosis", false, false, 0.4f, 0.4f, {kNoCall, kNoCall, kNoCall, kNoCall, kNoCall}},
        {"understeer, rear slides right",
         true,
         false,
         0.0f,
         0.3f,
         {0.0f, 300.0f, kNoCall, kNoCall, kNoCall}},
        {"understeer, rear slides left",
         true,
         false,
         0.0f,
         -0.3f,
         {300.0f, 0.0f, kNoCall, kNoCall, kNoCall}},
        {"oversteer, front slides left",
         false,
         true,
         -0.6f,
         0.0f,
         {kNoCall, kNoCall, 600.0f, 0.0f, kNoCall}},
        {"both", true, true, 0.2f, -0.1f, {100.0f, 0.0f, 0.0f, 200.0f, kNoCall}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(c.name) + " slot " + std::to_string(i));
            const auto got = wheelrules::stabilityPulse(kSlots[i], 2000.0f, 0.5f, c.under, c.over,
                                                        c.frontSlip, c.rearSlip);
            ASSERT_EQ(got.has_value(), c.expected[i].has_value());
            if (got) {
                // The absolute tolerance leaves room for rounding in the product of torque,
                // strength and slip.
                EXPECT_NEAR(*got, *c.expected[i], 1e-3f);
            }
        }
    }
}

TEST(WheelRules, TractionControlReleasesSpinAndLeavesSlowWheelsAlone) {
    // startSlipValue 0.25, engineTorque 2000.
    struct Case {
        const char* name;
        // Torque is the input being cut, while the engine torque passed in the call stays at 2000.
        // The negative-slip row sets them apart: 1000 loses 1000 × 0.2 = 200, not 400.
        float torque, rpm, slip, strength;
        float expected;
        bool active;
    };
    // Slip 0.4 takes off 2000 × 0.4 = 800 and leaves 1200; strength 0.5 makes that 400 and leaves
    // 1600. Slip 1.5 would take 3000, but the cap of 2000 stops the result at 0 instead of turning
    // negative. The row at -500 rpm is cut as well, so direction of rotation does not exempt a
    // wheel.
    const Case cases[] = {
        {"slow wheel: untouched, not acting", 2000.0f, 99.0f, 0.9f, 1.0f, 2000.0f, false},
        {"slow wheel backwards", 2000.0f, -99.0f, 0.9f, 1.0f, 2000.0f, false},
        {"spinning: cut by torque x slip", 2000.0f, 500.0f, 0.4f, 1.0f, 1200.0f, true},
        {"spinning hard: cut capped at the peak", 2000.0f, 500.0f, 1.5f, 1.0f, 0.0f, true},
        {"strength halves the cut", 2000.0f, -500.0f, 0.4f, 0.5f, 1600.0f, true},
        {"at the threshold: not acting", 2000.0f, 500.0f, 0.25f, 1.0f, 2000.0f, false},
        // A braking-like slip below the threshold takes torque off too, never adds.
        {"negative slip", 1000.0f, 500.0f, -0.2f, 1.0f, 800.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r =
            wheelrules::tractionControl(c.torque, c.rpm, c.slip, 0.25f, c.strength, 2000.0f);
        EXPECT_NEAR(r.torque, c.expected, 1e-3f);
        // The flag is not the same as "torque changed": the negative-slip row loses torque and
        // still expects false.
        EXPECT_EQ(r.active, c.active);
    }
}

// The size of slip × brake is compared with the threshold, so the sign of the slip does not
// matter. Reaching the threshold is enough: -1.0 × 0.35 releases, while -1.0 × 0.3 does not,
// although the slip is just as large.
TEST(WheelRules, AntiLockReleasesOnSlipTimesBrake) {
    struct Case {
        float slip, brake;
        bool releases;
    };
    // ABSThreshold 0.35.
    const Case cases[] = {
        {0.4f, 1.0f, true},   {-0.4f, 1.0f, true},  {0.3f, 1.0f, false},
        {-1.0f, 0.3f, false}, {-1.0f, 0.35f, true}, {0.0f, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.slip) + " x " + std::to_string(c.brake));
        EXPECT_EQ(wheelrules::absReleases(c.slip, c.brake, 0.35f), c.releases);
    }
}

TEST(WheelRules, FrictionPresetPerBehaviourType) {
    using wheelrules::CurveShape;
    struct Case {
        BehaviorType type;
        CurveShape fwd, side;
        // Expected lower end of the force application point range; the upper end is 1 for each
        // preset listed here.
        float fapMin;
    };
    const Case cases[] = {
        {BehaviorType::Simulator, {0.2f, 1, 0.8f, 0.75f}, {0.25f, 1, 0.5f, 0.75f}, 0.0f},
        {BehaviorType::Racing, {0.2f, 1, 0.8f, 0.75f}, {0.3f, 1, 0.25f, 0.75f}, 0.25f},
        {BehaviorType::SemiArcade, {0.2f, 2, 2, 2}, {0.25f, 2, 2, 2}, 0.35f},
        {BehaviorType::Drift, {0.3f, 1, 0.8f, 1}, {0.3f, 1, 0.5f, 1}, 0.1f},
        {BehaviorType::Fun, {0.2f, 2, 2, 2}, {0.25f, 2, 2, 2}, 0.35f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const auto p = wheelrules::frictionPreset(c.type);
        // The preset is optional, so this must stop the test before the dereferences below.
        ASSERT_TRUE(p.has_value());
        // Both curves are flattened into one array so that a failure reports an index: 0 to 3 are
        // the forward curve, 4 to 7 the sideways one. The array of wanted values must keep the
        // same order.
        const float got[8] = {p->forward.extremumSlip,   p->forward.extremumValue,
                              p->forward.asymptoteSlip,  p->forward.asymptoteValue,
                              p->sideways.extremumSlip,  p->sideways.extremumValue,
                              p->sideways.asymptoteSlip, p->sideways.asymptoteValue};
        const float want[8] = {c.fwd.extremumSlip,   c.fwd.extremumValue,  c.fwd.asymptoteSlip,
                               c.fwd.asymptoteValue, c.side.extremumSlip,  c.side.extremumValue,
                               c.side.asymptoteSlip, c.side.asymptoteValue};
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "value " << i;
        EXPECT_FLOAT_EQ(p->forceAppPointMin, c.fapMin);
        EXPECT_FLOAT_EQ(p->forceAppPointMax, 1.0f);
    }
    // Custom has no preset and yields an empty optional, so callers need to check before reading
    // curves from the result.
    EXPECT_FALSE(wheelrules::frictionPreset(BehaviorType::Custom).has_value());
}

TEST(WheelRules, SetFrictionCurvesKeepsTheStiffness) {
    // The first four values differ from the arguments passed next, so a value left over from the
    // input would fail its check. The fifth, 0.7, is the stiffness, which has no argument and must
    // come through from the input curve.
    const FrictionCurve in{0.4f, 1.0f, 0.8f, 0.5f, 0.7f};
    const FrictionCurve out = VTX_WheelCollider::SetFrictionCurves(in, 0.1f, 2.0f, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ(out.extremumSlip, 0.1f);
    EXPECT_FLOAT_EQ(out.extremumValue, 2.0f);
    EXPECT_FLOAT_EQ(out.asymptoteSlip, 3.0f);
    EXPECT_FLOAT_EQ(out.asymptoteValue, 4.0f);
    EXPECT_FLOAT_EQ(out.stiffness, 0.7f);
}

}  // namespace
}  // namespace ts
