// VTX_WheelCollider on a running engine, the grip it gives the physics wheels: the ground
// material from the touched collider or the terrain's texture weights, the handbrake's cut of the
// rear sideways grip, the handling presets' friction curves and the drift preset's drive switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/math.h"
#include "wheel_fixture.h"

namespace ts::testing {
namespace {

TEST_F(WheelFixture, GroundMaterialFromTheTouchedCollider) {
    struct Case {
        const char* material;
        std::int32_t index;
    };
    // Ice is in no entry: entry 0.
    const Case cases[] = {{"Asphalt", 0}, {"Grass", 1}, {"Sand", 2}, {"Ice", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        makeEngine(BehaviorType::Custom);
        ground(c.material);
        car();
        startUp();
        frames(3);
        ASSERT_TRUE(physicsWheel("FL").isGrounded());
        for (const char* n : kWheels) EXPECT_EQ(wheel(n).groundMaterialIndex(), c.index) << n;

        // The surface's damping reaches the physics wheel in the next physics step.
        driveInputs();
        wheel("FL").onPhysicsStep();
        EXPECT_FLOAT_EQ(physicsWheel("FL").dampingRate, surfaces()->frictions[c.index].damp);
        EXPECT_FLOAT_EQ(physicsWheel("FL").forwardFriction.stiffness,
                        surfaces()->frictions[c.index].forwardStiffness);
    }
}

TEST_F(WheelFixture, GroundMaterialFromTheTerrainTextureWeights) {
    // A flat 40 m terrain with 2 × 2 cells of three texture weights; the car's four wheels stand
    // on four different cells. The entry is the LAST texture with any weight, not the heaviest.
    const std::vector<float> weights = {
        1.0f, 0.0f, 0.0f,  // z cell 0, x cell 0: rear left
        0.7f, 0.3f, 0.0f,  // z 0, x 1: rear right
        0.0f, 0.0f, 1.0f,  // z 1, x 0: front left
        0.0f, 0.6f, 0.0f,  // z 1, x 1: front right
    };
    for (bool useTerrain : {true, false}) {
        SCOPED_TRACE(useTerrain ? "terrain lookup on" : "terrain lookup off");
        auto table = surfaces();
        table->useTerrainSplatMapForGroundFrictions = useTerrain;
        makeEngine(BehaviorType::Custom, table);
        json terrain = {{"name", "Terrain"},
                        {"components",
                         {{{"type", "TerrainCollider"},
                           {"material", "Terrain"},
                           {"size", {40, 10, 40}},
                           {"resolutionX", 2},
                           {"resolutionZ", 2},
                           {"heights", {0, 0, 0, 0}},
                           {"alphamapWidth", 2},
                           {"alphamapHeight", 2},
                           {"textureCount", 3},
                           {"alphamaps", weights}}}}};
        ASSERT_NE(engine_->instantiateTree(terrain, glm::vec3(-20, 0, -20), glm::quat(1, 0, 0, 0)),
                  nullptr);
        car();
        startUp();
        frames(3);
        ASSERT_TRUE(physicsWheel("RR").isGrounded());
        EXPECT_EQ(wheel("RL").groundMaterialIndex(), 0);
        EXPECT_EQ(wheel("RR").groundMaterialIndex(), useTerrain ? 1 : 0);
        EXPECT_EQ(wheel("FL").groundMaterialIndex(), useTerrain ? 2 : 0);
        EXPECT_EQ(wheel("FR").groundMaterialIndex(), useTerrain ? 1 : 0);
    }
}

// A handbrake pulled past three quarters takes a quarter of the rear wheels' sideways grip, which
// is what lets the tail come round in a handbrake turn; the front wheels keep theirs.
TEST_F(WheelFixture, FullHandbrakeCutsOnlyTheRearSidewaysGrip) {
    struct Case {
        float handbrake;
        float rearFactor;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.75f, 1.0f}, {0.8f, 0.75f}, {1.0f, 0.75f}};
    ground("Grass");
    car();
    startUp();
    frames(3);
    ASSERT_TRUE(physicsWheel("RL").isGrounded());
    const float base = surfaces()->frictions[1].sidewaysStiffness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handbrake);
        driveInputs();
        controller().handbrakeInput = c.handbrake;
        stepWheels();
        for (const char* n : {"FL", "FR"})
            EXPECT_FLOAT_EQ(physicsWheel(n).sidewaysFriction.stiffness,
                            base * wheel(n).tractionHelpedSidewaysStiffness)
                << n;
        for (const char* n : {"RL", "RR"})
            EXPECT_FLOAT_EQ(physicsWheel(n).sidewaysFriction.stiffness,
                            c.rearFactor * base * wheel(n).tractionHelpedSidewaysStiffness)
                << n;
    }
}

class FrictionPresetTest : public WheelFixture,
                           public ::testing::WithParamInterface<BehaviorType> {};

TEST_P(FrictionPresetTest, StartUpShapesBothCurvesAndClampsTheForcePoint) {
    const BehaviorType type = GetParam();
    makeEngine(type);
    ground("Asphalt");
    car();
    controller()._wheelTypeChoise = WheelType::RWD;
    startUp();
    const auto preset = wheelrules::frictionPreset(type);
    for (const char* n : kWheels) {
        SCOPED_TRACE(n);
        const PhysicsWheel& w = physicsWheel(n);
        // Authored: forward 0.4 / 1 / 0.8 / 0.5 stiffness 0.9, sideways 0.2 / 1 / 0.5 / 0.75
        // stiffness 1.1, force point 0.05.
        const wheelrules::CurveShape f =
            preset ? preset->forward : wheelrules::CurveShape{0.4f, 1.0f, 0.8f, 0.5f};
        const wheelrules::CurveShape s =
            preset ? preset->sideways : wheelrules::CurveShape{0.2f, 1.0f, 0.5f, 0.75f};
        EXPECT_FLOAT_EQ(w.forwardFriction.extremumSlip, f.extremumSlip);
        EXPECT_FLOAT_EQ(w.forwardFriction.extremumValue, f.extremumValue);
        EXPECT_FLOAT_EQ(w.forwardFriction.asymptoteSlip, f.asymptoteSlip);
        EXPECT_FLOAT_EQ(w.forwardFriction.asymptoteValue, f.asymptoteValue);
        EXPECT_FLOAT_EQ(w.forwardFriction.stiffness, 0.9f);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.extremumSlip, s.extremumSlip);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.extremumValue, s.extremumValue);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.asymptoteSlip, s.asymptoteSlip);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.asymptoteValue, s.asymptoteValue);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.stiffness, 1.1f);
        const float fap = preset ? clamp(0.05f, preset->forceAppPointMin, 1.0f) : 0.05f;
        EXPECT_FLOAT_EQ(w.forceAppPointDistance, fap);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBehaviour, FrictionPresetTest,
                         ::testing::Values(BehaviorType::Simulator, BehaviorType::Racing,
                                           BehaviorType::SemiArcade, BehaviorType::Drift,
                                           BehaviorType::Fun, BehaviorType::Custom));

TEST_F(WheelFixture, DriftPresetSwitchesAFrontDriveCarToRearDriveWithOneWarning) {
    makeEngine(BehaviorType::Drift);
    ground("Asphalt");
    SceneObject& c = car();
    controller()._wheelTypeChoise = WheelType::FWD;
    startUp();
    EXPECT_EQ(controller()._wheelTypeChoise, WheelType::RWD);
    const std::string expected = "Current behavior mode is ''Drift'', but your vehicle named " +
                                 c.name() +
                                 " was FWD. You have to use RWD, AWD, or BIASED to rear wheels. "
                                 "Setting it to *RWD* now. ";
    int found = 0;
    for (const LogLine& line : engine_->log().captured())
        if (line.level == LogLevel::Warning && line.text == expected) ++found;
    EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace ts::testing
