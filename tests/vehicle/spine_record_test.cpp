// The record's starting values that other routines rely on, and the settings asset.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/vtx_settings.h"

namespace ts {
namespace {

TEST(SpineRecord, DefaultsThatTheLoopsDependOn) {
    VehicleController c;
    // Drivetrain: a fresh record starts in first gear, forward, engine off, curves stale.
    EXPECT_EQ(c.currentGear, 0);
    EXPECT_EQ(c.direction, 1);
    EXPECT_EQ(c.totalGears, 6);
    EXPECT_FALSE(c.engineRunning);
    EXPECT_EQ(c.fuelInput, 0.0f);
    EXPECT_EQ(c.boostInput, 1.0f);
    EXPECT_EQ(c.orgMaxSpeed, 0.0f);
    EXPECT_EQ(c.orgGearShiftingThreshold, 0.0f);
    EXPECT_FLOAT_EQ(c.maxspeed, 220.0f);
    EXPECT_FLOAT_EQ(c.gearShiftingThreshold, 0.85f);
    EXPECT_FLOAT_EQ(c.gearShiftingDelay, 0.35f);
    EXPECT_FLOAT_EQ(c.engineTorque, 2000.0f);
    EXPECT_FLOAT_EQ(c.maxEngineRPM, 7000.0f);
    EXPECT_FLOAT_EQ(c.fuelTank, 62.0f);
    EXPECT_TRUE(c.canControl);
    EXPECT_FALSE(c.externalController);
    EXPECT_EQ(c._wheelTypeChoise, WheelType::RWD);
    // Rotations: the steering-wheel rest rotation is all zero (not captured), rot is identity.
    EXPECT_EQ(c.orgSteeringWheelRot, glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.rot, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.damageFilter, 0xFFFFFFFFu);
}

TEST(SpineRecord, AIControllerIsTheExternalControllerBit) {
    VehicleController c;
    c.set_AIController(true);
    EXPECT_TRUE(c.externalController);
    c.externalController = false;
    EXPECT_FALSE(c.AIController());
}

}  // namespace
}  // namespace ts
