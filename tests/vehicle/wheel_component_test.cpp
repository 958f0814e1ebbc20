// VTX_WheelCollider on a running engine, what it hands the physics wheels each step: the drive
// shares and the motor torque, the service brake and the handbrake, the stability pulses, the
// steering lock, anti-lock and traction control, and the all-zero contact in the air.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicle/skidmarks.h"
#include "wheel_fixture.h"

namespace ts::testing {
namespace {

constexpr float kUntouched = -12345.0f;

// Motor torque per wheel (FL, FR, RL, RR, XL, XR); kUntouched where the wheel makes no call.
struct LayoutCase {
    const char* name;
    WheelType type;
    float biased;
    bool driveExtras;
    float expected[6];
};

TEST_F(WheelFixture, DriveSharesReachThePhysicsWheels) {
    ground("Asphalt");
    car();
    startUp();
    const LayoutCase cases[] = {
        {"FWD",
         WheelType::FWD,
         100.0f,
         false,
         {2000, 2000, kUntouched, kUntouched, kUntouched, kUntouched}},
        // Driven extra rear wheels get the full torque whatever the layout.
        {"FWD with extras",
         WheelType::FWD,
         100.0f,
         true,
         {2000, 2000, kUntouched, kUntouched, 2000, 2000}},
        {"RWD with extras",
         WheelType::RWD,
         100.0f,
         true,
         {kUntouched, kUntouched, 2000, 2000, 2000, 2000}},
        {"RWD, extras not driven",
         WheelType::RWD,
         100.0f,
         false,
         {kUntouched, kUntouched, 2000, 2000, kUntouched, kUntouched}},
        {"AWD, extras not flagged",
         WheelType::AWD,
         100.0f,
         false,
         {2000, 2000, 2000, 2000, 2000, 2000}},
        {"BIASED 30", WheelType::BIASED, 30.0f, true, {1400, 1400, 600, 600, 2000, 2000}},
        {"BIASED 100",
         WheelType::BIASED,
         100.0f,
         false,
         {0, 0, 2000, 2000, kUntouched, kUntouched}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driveInputs();
        controller()._wheelTypeChoise = c.type;
        controller().biasedWheelTorque = c.biased;
        controller().applyEngineTorqueToExtraRearWheelColliders = c.driveExtras;
        for (const char* n : kWheels) physicsWheel(n).setMotorTorque(kUntouched);
        stepWheels();
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(physicsWheel(kWheels[i]).motorTorque(), c.expected[i], 0.01f) << kWheels[i];
    }
}

TEST_F(WheelFixture, MotorTorqueFollowsGasClutchDirectionAndTheSpeedLimit) {
    ground("Asphalt");
    car();
    startUp();
    driveInputs();
    VehicleController& c = controller();
    c._wheelTypeChoise = WheelType::RWD;
    c.applyEngineTorqueToExtraRearWheelColliders = false;

    c.gasInput = 0.5f;
    c.clutchInput = 0.25f;
    wheel("RL").onPhysicsStep();
    EXPECT_NEAR(physicsWheel("RL").motorTorque(), 2000.0f * 0.75f * 0.5f, 0.01f);

    // Above maxspeed, or with the engine off, the driven wheels get nothing; back below, it
    // returns at once.
    c.clutchInput = 0.0f;
    c.gasInput = 1.0f;
    c.speed = 220.5f;
    wheel("RL").onPhysicsStep();
    EXPECT_EQ(physicsWheel("RL").motorTorque(), 0.0f);
    c.speed = 219.5f;
    wheel("RL").onPhysicsStep();
    EXPECT_NEAR(physicsWheel("RL").motorTorque(), 2000.0f, 0.01f);
    c.engineRunning = false;
    wheel("RL").onPhysicsStep();
    EXPECT_EQ(physicsWheel("RL").motorTorque(), 0.0f);

    // Reverse flips the sign (the automatic box drives with the brake pedal in reverse).
    c.engineRunning = true;
    c.direction = -1;
    c.gasInput = 0.0f;
    c.brakeInput = 1.0f;
    wheel("RL").onPhysicsStep();
    EXPECT_NEAR(physicsWheel("RL").motorTorque(), -2000.0f, 0.01f);
}

TEST_F(WheelFixture, ServiceBrakeAndHandbrakeReachThePhysicsWheels) {
    ground("Asphalt");
    car();
    startUp();
    struct Case {
        const char* name;
        float brake, handbrake;
        float expected[6];  // FL, FR, RL, RR, XL, XR
    };
    const Case cases[] = {
        {"service brake 1", 1.0f, 0.0f, {2000, 2000, 1000, 1000, 1000, 1000}},
        {"service brake 0.5", 0.5f, 0.0f, {1000, 1000, 500, 500, 500, 500}},
        {"handbrake 0.8", 1.0f, 0.8f, {kUntouched, kUntouched, 1600, 1600, kUntouched, kUntouched}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driveInputs();
        controller().engineRunning = false;
        controller().brakeInput = c.brake;
        controller().handbrakeInput = c.handbrake;
        for (const char* n : kWheels) physicsWheel(n).setBrakeTorque(kUntouched);
        stepWheels();
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(physicsWheel(kWheels[i]).brakeTorque(), c.expected[i], 0.01f) << kWheels[i];
    }
}

TEST_F(WheelFixture, StabilityPulseReplacesTheOrdinaryBrakeCall) {
    ground("Asphalt");
    car();
    startUp();
    driveInputs();
    VehicleController& c = controller();
    c.engineRunning = false;
    c.brakeInput = 1.0f;
    c.ESP = true;
    c.ESPStrength = 0.5f;
    c.underSteering = true;
    c.rearSlip = 0.4f;  // brakes the front-right wheel
    stepWheels();
    EXPECT_NEAR(physicsWheel("FL").brakeTorque(), 0.0f, 0.01f);
    EXPECT_NEAR(physicsWheel("FR").brakeTorque(), 2000.0f * 0.5f * 0.4f, 0.01f);
    EXPECT_NEAR(physicsWheel("RL").brakeTorque(), 1000.0f, 0.01f);  // ordinary call stays
    // With the handbrake at 0.5 or more the pulses stop.
    c.handbrakeInput = 0.5f;
    stepWheels();
    EXPECT_NEAR(physicsWheel("FR").brakeTorque(), 2000.0f, 0.01f);
}

TEST_F(WheelFixture, SteeringClampsToTheCurrentLock) {
    ground("Asphalt");
    car();
    startUp();
    driveInputs();
    controller().steerAngle = 30.0f;
    controller().applyCounterSteering = false;
    controller().steerInput = 0.5f;
    stepWheels();
    EXPECT_FLOAT_EQ(physicsWheel("FL").steerAngle(), 15.0f);
    EXPECT_FLOAT_EQ(physicsWheel("FR").steerAngle(), 15.0f);
    EXPECT_FLOAT_EQ(physicsWheel("RL").steerAngle(), 0.0f);  // rear wheels never steer
    controller().steerInput = -1.6f;
    stepWheels();
    EXPECT_FLOAT_EQ(physicsWheel("FL").steerAngle(), -30.0f);
}

TEST_F(SlidingCar, AntiLockReleasesALockedWheel) {
    ASSERT_LT(forwardSlip("FL"), -0.5f) << "the front-left wheel should be locked and sliding";
    VehicleController& c = controller();
    c.ABS = true;
    c.ABSThreshold = 0.35f;
    c.brakeInput = 1.0f;
    c.ABSAct = false;
    wheel("FL").onPhysicsStep();
    EXPECT_TRUE(c.ABSAct);
    EXPECT_EQ(physicsWheel("FL").brakeTorque(), 0.0f);

    // A light pedal: |slip| × brake stays under the threshold, so the brake goes on.
    c.brakeInput = 0.3f;
    ASSERT_LT(std::abs(forwardSlip("FL")) * 0.3f, 0.35f);
    wheel("FL").onPhysicsStep();
    EXPECT_FALSE(c.ABSAct);
    EXPECT_NEAR(physicsWheel("FL").brakeTorque(), 600.0f, 0.01f);

    // The handbrake above 0.1 switches anti-lock off (and leaves ABSAct as it was).
    c.brakeInput = 1.0f;
    c.handbrakeInput = 0.3f;
    c.ABSAct = true;
    wheel("FL").onPhysicsStep();
    EXPECT_TRUE(c.ABSAct);
    EXPECT_NEAR(physicsWheel("FL").brakeTorque(), 2000.0f, 0.01f);
}

TEST_F(WheelFixture, TractionControlCutsASpinningWheelAndIgnoresAStillOne) {
    ground("Asphalt");
    car();
    startUp();
    controller().setEnabled(false);
    frames(25);
    // Rear wheels spin up against braked front wheels.
    physicsWheel("RL").setMotorTorque(4000.0f);
    physicsWheel("RR").setMotorTorque(4000.0f);
    physicsWheel("FL").setBrakeTorque(1e5f);
    physicsWheel("FR").setBrakeTorque(1e5f);
    frames(10);
    controller().setEnabled(true);
    driveInputs();

    WheelHit hit;
    physicsWheel("RL").getGroundHit(hit);
    ASSERT_GT(hit.forwardSlip, 0.25f) << "the rear-left wheel should be spinning";
    ASSERT_GE(std::abs(physicsWheel("RL").rpm()), 100.0f);

    VehicleController& c = controller();
    c._wheelTypeChoise = WheelType::AWD;
    c.applyEngineTorqueToExtraRearWheelColliders = false;
    c.TCS = true;
    c.TCSStrength = 1.0f;
    c.TCSAct = false;
    wheel("RL").onPhysicsStep();
    EXPECT_TRUE(c.TCSAct);
    const float cut = std::min(2000.0f * hit.forwardSlip, 2000.0f);
    EXPECT_NEAR(physicsWheel("RL").motorTorque(), 2000.0f - cut, 1.0f);

    // The braked front wheel turns below 100 rpm: full torque, and the flag clears.
    ASSERT_LT(std::abs(physicsWheel("FL").rpm()), 100.0f);
    wheel("FL").onPhysicsStep();
    EXPECT_FALSE(c.TCSAct);
    EXPECT_NEAR(physicsWheel("FL").motorTorque(), 2000.0f, 0.01f);
}

TEST_F(WheelFixture, InTheAirTheContactIsAllZero) {
    ground("Grass");
    CarOptions high;
    high.position = glm::vec3(0.0f, 20.0f, 0.0f);
    car(high);
    startUp();
    frames(2);
    driveInputs();
    controller().brakeInput = 1.0f;
    controller().ABS = controller().TCS = true;
    stepWheels();

    WheelHit hit;
    EXPECT_FALSE(physicsWheel("FL").getGroundHit(hit));
    EXPECT_EQ(hit.point, glm::vec3(0.0f));
    // A zero contact: entry 0 (though grass is below), no slip, no mark, no anti-lock release.
    EXPECT_EQ(wheel("FL").groundMaterialIndex(), 0);
    EXPECT_EQ(wheel("FL").slipForward(), 0.0f);
    EXPECT_EQ(wheel("FL").slipSideways(), 0.0f);
    EXPECT_EQ(wheel("FL").lastSkidmarkIndex(), -1);
    EXPECT_EQ(wheel("FL").skidmarkRenderer()->markCount(), 0u);
    EXPECT_FALSE(controller().ABSAct);
    EXPECT_NEAR(physicsWheel("FL").brakeTorque(), 2000.0f, 0.01f);
}

}  // namespace
}  // namespace ts::testing
